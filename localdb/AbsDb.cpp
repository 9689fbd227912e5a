#include "AbsDb.h"

AbsDb::AbsDb() = default;

AbsDb::~AbsDb() = default;

void AbsDb::beginTransaction() {
    open();
    Sqlite3DB::beginTransaction();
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
