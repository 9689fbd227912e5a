#pragma once
#include "platform/sqlite/Sqlite3DB.h"

#include <QString>

#include <functional>

// Base of the per-kind files of a local database or device cache folder
// ("contacts.db", "calendars.db", ...): a path and one connection. Nothing is
// opened by the constructor; every operation of a subclass opens lazily, and
// a missing file is created from the kind's schema script. An object is used
// by one thread at a time. Failures throw std::exception with UTF-8 what(),
// except count(), which yields 0.
class AbsLocalDb : public Transactional {
public:
    explicit AbsLocalDb(const QString& path);
    virtual ~AbsLocalDb();
    AbsLocalDb(const AbsLocalDb&) = delete;
    AbsLocalDb& operator=(const AbsLocalDb&) = delete;

    const QString& filePath() const { return path; }
    bool isOpen() const { return db.isOpen(); }
    // Closes the connection (an open transaction is rolled back); the next
    // operation opens it again.
    void close() { db.close(); }

    // The store contract (platform/sqlite/Transactional.h): begin opens the
    // file when needed; ending a level that was not begun, or that a close
    // ended, throws, so an error handler rolls back only what it began
    // (TransactionGuard does).
    void beginTransaction() override;
    void endTransaction(bool commit) override { db.endTransaction(commit); }
    bool inTransaction() const override { return db.inTransaction(); }

    // Closes the connection and deletes the file; a missing file is no error.
    // A failed removal throws std::runtime_error with the file system's text.
    // The next operation creates a new empty file.
    void deleteDatabase();

    // Opens the file, creating it from the schema when missing, and brings an
    // older schema up to date. Called only while the connection is closed.
    virtual void open() = 0;

protected:
    void ensureOpen() {
        if (!db.isOpen())
            open();
    }
    // Opens an existing file read-write, or creates it from the schema script
    // (a resource such as ":/res/local_notes_db.sql"). The script runs in one
    // transaction on a temporary file that is renamed into place only when
    // complete, so a failing script leaves no file behind. An existing file
    // without any table (left by an interrupted creation) gets the script too.
    // Then upgrade, when given, adds what older files lack; when it throws,
    // the connection is closed again, so that no later call works on a file
    // whose upgrade failed half-way.
    void openOrCreate(const QString& schemaResource, const std::function<void()>& upgrade = {});
    // The first column of the first row of a count(*) query, 0 when there is
    // no row or anything (the open included) throws.
    qint64 countRows(const char* sql) noexcept;

    const QString path;
    Sqlite3DB db;

private:
    void openOrCreateFile(const QString& schemaResource);
    void runSchema(const QString& schemaResource);
};
