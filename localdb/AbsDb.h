#pragma once
#include "platform/sqlite/Sqlite3DB.h"
#include "platform/sqlite/Sqlite3Row.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class TransactionGuard;

// Base of the system's SQLite databases that are not per-kind local files
// (country library, message databases, phone-number index, recycle store).
// The object is the connection. Each operation opens it first through the
// subclass's open(), which must return at once when the connection is open.
// Used by one thread at a time. Failures throw std::exception (UTF-8 what()).
class AbsDb : public Sqlite3DB {
public:
    AbsDb();
    ~AbsDb() override;

    // Ensures the connection is open.
    virtual void open() = 0;

    // Pairs nest: each beginTransaction() is ended by one endTransaction(),
    // and only the outermost pair begins and ends the transaction.
    void beginTransaction();
    // Does nothing without an open beginTransaction(). Commits or rolls back
    // one level, which is ended either way. A failed commit (rolled back by
    // the connection) throws std::runtime_error.
    void endTransaction(bool commit);
    bool holdsTransaction() const { return !levels_.empty(); }

    // Inserts every column of row except those in skipped (any case) into
    // table; returns the new row id. Identifiers are quoted, values bound.
    qint64 insertRow(const Sqlite3Row& row, const QString& table, const QSet<QString>& skipped = {});
    // Every row of table in the order SQLite returns them; the name is quoted.
    QList<Sqlite3Row> selectAll(const QString& table);

private:
    // One guard per open beginTransaction(): a level not ended is rolled back
    // when the object goes.
    std::vector<std::unique_ptr<TransactionGuard>> levels_;
};
