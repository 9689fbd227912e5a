#pragma once
#include "Sqlite3Cursor.h"
#include "Sqlite3Sql.h"
#include "SqliteCol.h"
#include "Transactional.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;
class StmtCache;

// One SQLite connection, used by one thread at a time. Text travels as UTF-8;
// recursive triggers stay off (the message joins rely on "replace into"
// not firing delete triggers); up to 64 MB of its pages stay in memory.
class Sqlite3DB : public Transactional {
public:
    // Immutable (with ReadOnly): the file is taken as unchangeable, so SQLite
    // takes no locks and makes no "-wal" or "-shm" beside it; for files that
    // must stay exactly as they are, such as those inside a device backup.
    enum OpenFlag { ReadOnly = 1, ReadWrite = 2, Create = 4, Immutable = 8 };

    Sqlite3DB();
    virtual ~Sqlite3DB();
    Sqlite3DB(const Sqlite3DB&) = delete;
    Sqlite3DB& operator=(const Sqlite3DB&) = delete;

    // The connection, null while closed.
    sqlite3* handle() const { return db_; }
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    // flags: ReadWrite (2), ReadWrite|Create (6), ReadOnly (1) or
    // ReadOnly|Immutable (9). Closes an open connection first. Throws SqliteError.
    void openThrow(const QString& path, int flags);
    Sqlite3Cursor queryThrow(const Sqlite3Sql& sql);
    void executeThrow(const Sqlite3Sql& sql);
    // Runs a script of statements; 0 on success, else SQLite's code with error set.
    int exec(const QString& sql, QString& error);

    // Nested transactions: only the outermost pair begins and ends. A rollback
    // at any depth undoes the whole transaction at once; what the transaction
    // writes after that is undone too, and its later commits do nothing and
    // return false. rollbackTran at depth 0 is a no-op. A failed outermost
    // COMMIT rolls back and returns false.
    bool beginTran();
    bool commitTran();
    bool rollbackTran();
    int tranDepth() const { return depth_; }
    // The store contract (Transactional.h) over the three calls above.
    void beginTransaction() override;
    void endTransaction(bool commit) override;
    bool inTransaction() const override { return depth_ > 0; }

    // An SQL function of the open connection, so no caller needs SQLite's own
    // interface: arguments arrive as null, qint64, double, QString (text) or
    // QByteArray (blob), and the result goes back the same way (an invalid
    // QVariant is NULL, a bool an integer). argCount -1: any number. A
    // deterministic function may be used in indexes. Throws SqliteError.
    using SqlFunction = std::function<QVariant(const QVariantList& args)>;
    void registerFunction(const char* name, int argCount, SqlFunction function, bool deterministic = false);
    // Called after every rollback of the connection (the connection may not
    // be used inside); an empty function removes it.
    void setRollbackHook(std::function<void()> hook);

    qint64 lastInsertId() const;
    int changes() const;
    // Rows changed since the connection was opened.
    qint64 totalChanges() const;
    QHash<QString, _SqliteCol> tbInfo(const QString& table);
    bool tableExists(const QString& table);
    void close();
    // Any thread: makes the statement running now on the connection (a long
    // query, a slow trigger) fail soon with SQLITE_INTERRUPT; one begun after
    // it returned runs normally. Nothing while closed. Safe against a
    // concurrent open or close of this object.
    void interrupt();

private:
    bool run(const char* sql);
    // The file for messages, or that the connection is closed.
    QString where() const;

    sqlite3* db_ = nullptr;
    std::mutex interruptLock_;  // db_ against interrupt() from another thread
    QString path_;
    std::shared_ptr<StmtCache> cache_;
    int depth_ = 0;
    bool doomed_ = false;  // an inner rollback happened: the outermost end rolls back
    std::unique_ptr<std::function<void()>> rollbackHook_;
};
