#pragma once
// The call database of one device generation; the object is the connection
// to its file. Transactions are the caller's (Sqlite3DB::beginTran and
// friends, or AbsDb's pairs). Used by one thread at a time.
#include "core/CallRecord.h"
#include "localdb/AbsDb.h"
#include "localdb/CountryLibDb.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class IOSCallHistoryDb;

class AbsCallsDbCore : public AbsDb {
public:
    AbsCallsDbCore();
    ~AbsCallsDbCore() override;

    // Open an existing file for reading and writing (open) or for reading
    // only (openReadOnly; immutable unless a "-wal" lies beside it), then read
    // what the generation needs to know of it. Nothing happens when the
    // connection is already open. A file that fails to open or to be read is
    // closed again and the error rethrown, so a core is never half-used.
    void open(const QString& path);
    void openReadOnly(const QString& path);
    // AbsDb's open: the connection must have been opened with a path.
    void open() override;
    bool isWritable() const { return writable_; }

    // Every call, newest first; person names come from owner (may be null).
    virtual QList<_CallRecord> loadCalls(IOSCallHistoryDb* owner) = 0;
    virtual qint64 count(IOSCallHistoryDb* owner) = 0;
    // The row id of the stored same call (by the generation's rule), else of
    // the row inserted for call. Only on a connection opened for writing.
    virtual qint64 mergeCalls(IOSCallHistoryDb* owner, const _CallRecord* call) = 0;

protected:
    // Reads what the generation needs to know about the newly opened file; throws.
    virtual void readSchema() = 0;
    // Every stored call's merge key with its row id (the lowest row id when
    // several share a key).
    virtual QHash<QString, qint64> readMergeKeys() = 0;

    // The row id of a stored call with key. The keys are read once and then
    // kept in step with this connection's own inserts; any other change made
    // through the connection, or a rollback, has them read again, so the
    // answer is always that of a query on the table.
    std::optional<qint64> findMergeKey(const QString& key);
    // Runs an insert of one call with key and returns its row id.
    qint64 insertCall(const Sqlite3Sql& insert, const QString& key);
    void checkWritable() const;

    CountryLibDb countryLib;

private:
    void openWith(const QString& path, bool writable);
    static void onRollback(void* self);

    bool writable_ = false;
    QHash<QString, qint64> keys_;
    bool keysValid_ = false;
    qint64 keysChanges_ = 0;  // the connection's change count the keys match
};
