#pragma once
// The call database of one device generation; the object is the connection
// to its file. Transactions are the caller's (Sqlite3DB::beginTran and
// friends, or AbsDb's pairs). Used by one thread at a time.
#include "core/CallRecord.h"
#include "localdb/AbsDb.h"
#include "localdb/CountryLibDb.h"
#include "platform/sqlite/RowInsert.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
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
    // Digests of merge keys with the row ids of the calls stored under them.
    // Digests of different keys may be equal: matches are checked by isStored.
    class Digests {
    public:
        void reserve(qsizetype n) { first_.reserve(n); }
        void insert(quint64 digest, qint64 rowId) {
            auto it = first_.find(digest);
            if (it == first_.end())
                first_.insert(digest, rowId);
            else
                more_.insert(digest, rowId);  // rare: no node per row for the common case
        }
        QList<qint64> values(quint64 digest) const {
            QList<qint64> ids;
            const auto it = first_.constFind(digest);
            if (it != first_.constEnd()) {
                ids.append(*it);
                if (!more_.isEmpty())
                    ids.append(more_.values(digest));
            }
            return ids;
        }

    private:
        QHash<quint64, qint64> first_;
        QMultiHash<quint64, qint64> more_;
    };
    virtual Digests readMergeDigests() = 0;
    // The digest of a text key: FNV-1a over its UTF-8 bytes. The same digest
    // is the SQL function key_digest(text) on this connection (NULL for
    // anything but text), so stored keys are digested without becoming QStrings.
    static quint64 keyDigest(const QString& key);

    // The lowest row id among the calls stored under digest for which
    // isStored(row id) holds. The digests are read once and then kept in step
    // with this connection's own inserts; any other change made through the
    // connection, or a rollback, has them read again, so the answer is always
    // that of a query on the table.
    template <typename IsStored>
    std::optional<qint64> findStored(quint64 digest, IsStored isStored) {
        QList<qint64> candidates = storedUnder(digest);
        std::sort(candidates.begin(), candidates.end());
        for (qint64 rowId : candidates)
            if (isStored(rowId))
                return rowId;
        return std::nullopt;
    }
    // Runs the insert of one call whose key has digest and returns its row id.
    qint64 insertCall(const RowInsert& insert, quint64 digest);
    void checkWritable() const;

    CountryLibDb countryLib;

private:
    QList<qint64> storedUnder(quint64 digest);
    void openWith(const QString& path, bool writable);

    bool writable_ = false;
    RowInsert::TextCache insertTexts_;
    Digests keys_;
    bool keysValid_ = false;
    qint64 keysChanges_ = 0;  // the connection's change count the keys match
};
