#pragma once
#include "Sqlite3DB.h"
#include "SqliteError.h"

#include <QDebug>

// A transaction as a scope: rolled back unless commit() ran. Guards nest like
// the connection's transactions do, so unwinding guards roll back once.
class TransactionGuard {
public:
    explicit TransactionGuard(Sqlite3DB& db) : db_(db) {
        if (!db_.beginTran())
            throw SqliteError(-1, QStringLiteral("BEGIN failed on %1").arg(db_.path()));
    }
    ~TransactionGuard() {
        if (open_ && !db_.rollbackTran())
            qWarning() << "rollback failed on" << db_.path();
    }
    // Throws when the transaction could not be committed (it is rolled back then).
    void commit() {
        open_ = false;
        if (!db_.commitTran())
            throw SqliteError(-1, QStringLiteral("COMMIT failed on %1").arg(db_.path()));
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    Sqlite3DB& db_;
    bool open_ = true;
};
