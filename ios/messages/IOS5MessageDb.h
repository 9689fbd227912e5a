#pragma once
// Reader of the older generation of the device's message database (the layout
// detectVersion reports as 5): SMS conversations in msg_group and
// group_member, iMessage conversations in madrid_chat, SMS and iMessage rows
// in one message table, MMS parts in msg_pieces, iMessage attachments in
// madrid_attachment. For a folder F the file is
// F/file-relay/var/mobile/Library/SMS/sms.db; salvaged messages are kept in
// F/recycle.db.
//
// It fills the same records as the iOS 6 reader, with these row ids: SMS chat
// = msg_group ROWID; iMessage chat = -madrid_chat ROWID; SMS correspondent =
// group_member ROWID; iMessage participant = a free negative id; message =
// message ROWID (also its source row id); the clone that carries a further MMS
// part = kMmsCloneBase - msg_pieces ROWID; iMessage attachment =
// -madrid_attachment ROWID; MMS part = msg_pieces ROWID. Participants are
// keyed by handle id, attachments by attachment GUID.
//
// The database is opened read-only on the first operation and never written;
// the only files written are MMS part files, always below
// F/file-relay/var/mobile/Library/SMS/Parts. One thread at a time. Failures
// throw std::exception with a UTF-8 what(); the store keeps what was added.
#include "ios/messages/AbsIOSMessageDb.h"
#include "ios/messages/IOSContactsMemDb.h"
#include "ios/messages/MessageRecycleDb.h"
#include "localdb/CountryLibDb.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>

struct _MsgMessage;
struct _SqliteRow;
class RecoveryProgress;

class IOS5MessageDb : public AbsIOSMessageDb {
public:
    // Row id of the clone of a message that carries its second or later MMS
    // part: kMmsCloneBase minus the part's row id.
    static constexpr qint64 kMmsCloneBase = -1647483648LL;

    // Opens and creates nothing.
    IOS5MessageDb(const QDir& folder, const QString& mobileCountryCode);
    ~IOS5MessageDb() override;

    // Returns at once when open. Opens the file read-only (a missing file
    // throws), registers the SQL function "read" and reads the table list.
    void open() override;
    int version() const override { return 5; }

    // Every SMS and iMessage conversation with its participants; rows whose
    // chat or handle row id the store holds are skipped.
    void chats(QSharedPointer<_MsgStore>& store) override;
    // chats(store), then the messages with their attachments: chatId > 0 a
    // msg_group, < 0 the madrid_chat of that negated ROWID, 0 all. MMS parts
    // are read for chatId >= 0. Rows already in the store are skipped, and a
    // text part is appended only to a message this call added, so a second
    // call adds nothing.
    void messages(QSharedPointer<_MsgStore>& store, qint64 chatId) override;
    qint64 messageCount();

    // The GUID of an SMS row: the same row always gets the same GUID, so a
    // message loaded twice is recognised as one.
    static QString smsGuid(qint64 rowid, qint64 unixDate, const QString& address);

    // Opens the database, then merges every message of the folder's
    // "recycle.db" into the store (mergeRecycledMessages).
    void loadRecycled(QSharedPointer<_MsgStore>& store);

    // Salvages the messages the database file still holds after deleting
    // them into F/recycle.db, skipping those it already holds: first the rows
    // of freed table pages, then records carved from the free space of the
    // freed pages and of the message table's leaf pages (tried with the
    // 33-, 32- and 17-column layouts). The database must exist; nothing is
    // written to it or beside it: the salvage reads a copy (with "-wal" and
    // "-shm") in a temporary folder, after a checkpoint has moved the log's
    // pages into it, and removes the folder. Reports progress per carved page; a cancel stops at the
    // next page, layout or record and keeps what was stored. Any exception
    // rolls back everything this call stored.
    void recoverDeletedMessages(RecoveryProgress* progress);
    // The message a salvaged row describes, with its conversation identifier
    // and sender; false when the row is not a plausible message.
    bool recycledMessageFromRow(const _SqliteRow& row, _RecycledMessage& message);

    const QString& dbPath() const { return smsDbPath; }

private:
    void storeRecycled(const _RecycledMessage& message, qint64 sourceRowid);
    void readIMessageChats(_MsgStore* s);
    void readIMessageAttachments(_MsgStore* s, _MsgMessage* m, const QByteArray& info,
                                 const QByteArray& storedBody);
    void readMmsParts(_MsgStore* s, qint64 chatId, const QSet<qint64>& added);
    const CountryRow& countryOf(const QString& code);

    QDir fileRelayDir;
    IOSContactsMemDb contactsIndex;
    MessageRecycleDb recycleDb;  // F/recycle.db, opened only by the salvage and loadRecycled
    CountryLibDb countryDb;
    QHash<QString, QString> tableSql;
    QString smsDbPath;
    QHash<QString, CountryRow> countries;  // country code (upper case) to its row
};

// Accepts a carved row of the older message table: read 0 or 1, UIFlags 0, 4,
// 5 or 6 and, with the iMessage columns, is_madrid 0 or 1.
bool ios5MessageRowFilter(const _SqliteRow& row);
