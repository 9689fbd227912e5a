#include "AbsDb.h"

#include <QDebug>

#include <stdexcept>

AbsDb::AbsDb() = default;

AbsDb::~AbsDb() = default;

void AbsDb::beginTransaction() {
    open();
    if (tranDepth() == 0)
        inTransaction_ = 0;  // a close since then ended those levels
    if (!beginTran())
        throw std::runtime_error(QStringLiteral("cannot begin a transaction on %1").arg(path()).toUtf8().toStdString());
    ++inTransaction_;
}

void AbsDb::endTransaction(bool commit) {
    if (inTransaction_ == 0)
        return;
    open();
    if (commit) {
        const bool ok = commitTran();
        --inTransaction_;
        if (!ok)
            throw std::runtime_error(QStringLiteral("cannot commit the transaction on %1").arg(path()).toUtf8().toStdString());
    } else {
        if (!rollbackTran())
            qWarning() << "rollback failed on" << path();
        --inTransaction_;
    }
}

qint64 AbsDb::insertRow(const Sqlite3Row& row, const QString& table, const QSet<QString>& skipped) {
    open();
    executeThrow(row.insertSql(table, skipped));
    return lastInsertId();
}

QList<Sqlite3Row> AbsDb::selectAll(const QString& table) {
    open();
    QList<Sqlite3Row> rows;
    Sqlite3Cursor c = queryThrow(QStringLiteral("select * from %1").arg(quoteIdentifier(table)));
    while (c.moveNext())
        rows.append(c.getRow());
    return rows;
}
