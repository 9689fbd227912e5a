#pragma once
// The transaction contract of every SQLite store, the connection itself and
// the store bases alike. Levels nest: only the outermost begins and ends
// SQLite's transaction, and a rollback at any level undoes all of it. Ending
// a level that was never begun (or that a close of the connection ended) is
// an error, never a silent no-op, so a commit can never seem to have kept
// writes that were not in a transaction. TransactionGuard is its scope.
class Transactional {
public:
    // Begins a level, opening the store first where it opens lazily.
    // Throws std::exception (UTF-8 what()).
    virtual void beginTransaction() = 0;
    // Commits (commit true) or rolls back the innermost level. Throws when no
    // level is open; a commit that fails throws after the connection rolled
    // the whole transaction back.
    virtual void endTransaction(bool commit) = 0;
    virtual bool inTransaction() const = 0;

protected:
    ~Transactional() = default;
};
