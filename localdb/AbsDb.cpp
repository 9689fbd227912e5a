#include "AbsDb.h"

#include "platform/sqlite/TransactionGuard.h"

AbsDb::AbsDb() = default;

AbsDb::~AbsDb() = default;

void AbsDb::beginTransaction() {
    open();
    if (tranDepth() == 0)
        levels_.clear();  // a close since then ended those levels
    levels_.push_back(std::make_unique<TransactionGuard>(*this));
}

void AbsDb::endTransaction(bool commit) {
    if (levels_.empty())
        return;
    open();
    // The level ends either way: a guard not committed rolls back as it goes.
    const std::unique_ptr<TransactionGuard> level = std::move(levels_.back());
    levels_.pop_back();
    if (commit)
        level->commit();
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
