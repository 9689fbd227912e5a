#pragma once
#include "Transactional.h"

#include <QDebug>

#include <exception>

// A transaction as a scope: a level begun by the constructor and rolled back
// by the destructor unless commit() ran. Guards nest like the levels of their
// store, so unwinding guards roll back once.
class TransactionGuard {
public:
    explicit TransactionGuard(Transactional& store) : store_(store) { store_.beginTransaction(); }
    ~TransactionGuard() {
        if (!open_)
            return;
        try {
            store_.endTransaction(false);
        } catch (const std::exception& e) {
            qWarning() << "rollback failed:" << e.what();
        }
    }
    // Throws when the level could not be committed; a failed commit has
    // rolled back already, so the guard has nothing left to undo.
    void commit() {
        open_ = false;
        store_.endTransaction(true);
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    Transactional& store_;
    bool open_ = true;
};
