#pragma once
// Internal to the SQLite layer: one prepared statement shared by the copies of
// a cursor. Not part of the public headers, which keep <sqlite3.h> out.
#include "Sqlite3Sql.h"

#include <QHash>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class StmtCache;

class Sqlite3Stmt {
public:
    // Takes ownership of stmt; returns it to cache (when still alive) on destruction.
    Sqlite3Stmt(sqlite3* db, sqlite3_stmt* stmt, Sqlite3Sql sql, std::weak_ptr<StmtCache> cache);
    ~Sqlite3Stmt();
    Sqlite3Stmt(const Sqlite3Stmt&) = delete;
    Sqlite3Stmt& operator=(const Sqlite3Stmt&) = delete;

    sqlite3* db() const { return db_; }
    sqlite3_stmt* stmt() const { return stmt_; }
    const Sqlite3Sql& sql() const { return sql_; }

    bool step();  // true while a row is available; throws SqliteError
    bool hasRow() const { return hasRow_; }
    int columnIndex(const QString& name) const;  // -1 when absent; case-insensitive
    const QStringList& columnNames() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    Sqlite3Sql sql_;
    std::weak_ptr<StmtCache> cache_;
    // Read on first use: most statements are run, or read by column number.
    void readNames() const;
    mutable bool named_ = false;
    mutable QStringList names_;
    mutable QHash<QString, int> index_;  // lower-case name -> column
    bool hasRow_ = false;
    bool done_ = false;
};

// Idle prepared statements of one connection, keyed by their text, so that a
// loop of inserts prepares its statement once.
class StmtCache {
public:
    StmtCache() = default;
    ~StmtCache();
    sqlite3_stmt* take(const QString& sql);
    void put(const QString& sql, sqlite3_stmt* stmt);  // finalises when full

private:
    QMultiHash<QString, sqlite3_stmt*> idle_;
};

// Binds the parameters of sql to stmt; throws SqliteError on a mismatch.
void bindParams(sqlite3_stmt* stmt, const Sqlite3Sql& sql);
// "SQLite error N (text): message [in: sql]"
QString sqliteMessage(sqlite3* db, int code, const QString& sql = {});
