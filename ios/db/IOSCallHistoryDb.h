#pragma once
// The call history of an iOS device in a folder of backup files under their
// hashed names: the newer call store when the folder has one, else the older
// call database, each behind its generation's core; person names come from
// the address book in the same folder. Loading opens the files read-only;
// only beginTransaction and mergeCalls open the call database for writing,
// which callers do on copies. Used by one thread at a time.
#include "AbsCallsDbCore.h"
#include "localdb/ICallHistoryDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>
#include <QHash>
#include <QSharedPointer>

class IOSCallHistoryDb : public ICallHistoryDb {
public:
    // Backup file names: "HomeDomain" "Library/CallHistoryDB/CallHistory.storedata"
    // and "WirelessDomain" "Library/CallHistory/call_history.db".
    static constexpr char kCallStoreFile[] = "5a4935c78a5255723f707230a451d79c540d2741";
    static constexpr char kCallDbFile[] = "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca";

    // Opens nothing.
    explicit IOSCallHistoryDb(const QDir& folder);
    ~IOSCallHistoryDb() override;

    // Every call, newest first, with person names. Throws std::runtime_error
    // "Cannot find <store> or <database>." when the folder has neither file.
    // A call database that fails to open is dropped and its error thrown,
    // again at every later call.
    QList<_CallRecord> load() override;
    qint64 count();
    // Merges one call (the generation's rule says what is the same call) and
    // returns its row id.
    qint64 mergeCalls(const _CallRecord* call);
    // Transaction control on the call database, under the store contract
    // (platform/sqlite/Transactional.h); beginTransaction opens it for
    // writing. commit throws when the transaction could not be committed (it
    // is rolled back then); commit and rollback throw when none was begun.
    void beginTransaction();
    void commit();
    void rollback();
    // Closes the address book and the call database.
    void close();

    // The core of the generation found, made on first use; opened for
    // writing when asked, and reopened so when it was opened read-only.
    AbsCallsDbCore& core(bool forWriting = false);
    const QString& coreFileName() const { return coreFileName_; }

    // Opens the address book (read-only) with the SQL functions person_name
    // and number_suffix; false when the folder has none.
    bool openAddressBook();
    // Row id of the address-book person with this phone number, else fallback.
    // An empty number suffix matches nobody.
    qint64 contactIdByNumber(const QString& number, qint64 fallback);
    // The address-book name of an address; empty when none matches, and for
    // an address whose suffix is empty.
    QString personOf(const QString& address) const;

private:
    // The core a transaction was begun on; throws when there is none.
    AbsCallsDbCore& transactionCore();

    QDir folder;
    QSharedPointer<AbsCallsDbCore> core_;
    Sqlite3DB addressBook;
    QHash<QString, QString> names;      // number suffix -> person name
    QHash<QString, qint64> contactIds;  // phone number suffix -> person row id
    bool contactIdsRead = false;
    bool addressBookMissing = false;  // looked for once
    QString coreFileName_;
};

// The key on which a call's address and an address-book value meet: text
// with an ASCII letter unchanged; otherwise its digits, the last 9 of them
// when there are more.
QString numberSuffix(const QString& number);
