#pragma once
#include "platform/sqlite/Sqlite3DB.h"
#include "platform/sqlite/Sqlite3Row.h"

#include <QList>
#include <QSet>
#include <QString>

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

    // The store contract (platform/sqlite/Transactional.h), the same as the
    // local stores': begin opens the connection first; ending a level that
    // was not begun throws.
    void beginTransaction() override;

    // Inserts every column of row except those in skipped (any case) into
    // table; returns the new row id. Identifiers are quoted, values bound.
    qint64 insertRow(const Sqlite3Row& row, const QString& table, const QSet<QString>& skipped = {});
    // Every row of table in the order SQLite returns them; the name is quoted.
    QList<Sqlite3Row> selectAll(const QString& table);
};
