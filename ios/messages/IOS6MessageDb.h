#pragma once
// Reader and writer of the message database in the iOS 6 layout, the engine of
// every message database the system writes itself. For a folder F the file is
// F/file-relay/var/mobile/Library/SMS/sms.db; attachments lie below
// F/file-relay at their device paths; the phone-number index is F/ct-phone.db;
// salvaged messages are kept in F/recycle.db.
//
// The object opens its file lazily: every operation calls open() first. It is
// used by one thread at a time and keeps no pointer to a record after a call.
// Writes run inside the caller's transaction (AbsDb::beginTransaction).
// Failures throw std::exception with a UTF-8 what(); a lookup that finds
// nothing returns 0 (rowid 0 names no row).
//
// Optional columns (those older or device layouts lack, and the system's own
// logic_hash, group_id, _last, _ct_name, _photo) are tested against the
// table's column set read at open(); a missing column is left out of inserts
// and reads as 0 or empty.
#include "ios/messages/AbsIOSMessageDb.h"
#include "ios/messages/IOSContactsMemDb.h"
#include "ios/messages/MessageRecycleDb.h"
#include "platform/sqlite/RowInsert.h"
#include "localdb/CountryLibDb.h"
#include "platform/sqlite/SqliteCol.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

struct _MsgAttachment;
struct _MsgChat;
struct _MsgHandle;
struct _MsgMessage;
struct _SqliteRow;
class RecoveryProgress;

class IOS6MessageDb : public AbsIOSMessageDb {
public:
    // upgradeSchema: add the message and chat columns an older file lacks
    // when an existing file is opened. Opens and creates nothing.
    IOS6MessageDb(const QDir& folder, const QString& mobileCountryCode, bool upgradeSchema);
    ~IOS6MessageDb() override;

    // Returns at once when open. A missing file, or one that holds no table
    // at all (a 0-byte or never finished file), is created from the schema
    // script ":/res/localmsgdb_ddl.sql" inside one transaction; a failed
    // creation removes the new file. An existing file is opened read-write and,
    // with upgradeSchema, gains the missing columns. Any failure closes the
    // connection again, so the next call retries.
    void open() override;
    int version() const override { return 6; }
    // A trigger as sqlite_master stores it.
    struct StoredTrigger {
        QString name;
        QString sql;
    };
    // Takes the file's own triggers out for a change of a device's file: a
    // trigger the file brings would run inside every change made here.
    // Drops them all and creates, in place of each one whose name the schema
    // script also uses, the script's text, unless the file's tables cannot
    // take it. Returns the dropped ones in their stored order, for
    // restoreTriggers. One transaction. Open only.
    QList<StoredTrigger> swapInSchemaTriggers();
    // Drops every trigger and creates triggers from their stored text in the
    // given order, so that the file gets its own back as they were: SQLite
    // resolves the functions a trigger calls only when it fires, so one
    // calling a function this program lacks is created all the same. Throws
    // when one cannot be created; its transaction is then rolled back.
    void restoreTriggers(const QList<StoredTrigger>& triggers);

    void chats(QSharedPointer<_MsgStore>& store) override;
    void messages(QSharedPointer<_MsgStore>& store, qint64 chatId) override;
    // Merges the messages of the folder's "recycle.db" into the store
    // (mergeRecycledMessages), leaving out those whose guid this database holds.
    void loadRecycled(QSharedPointer<_MsgStore>& store);
    // Salvage of what the database file still holds after deleting it, into
    // F/recycle.db, skipping what that already holds: first the rows of freed
    // table pages, then records carved from the free space of the freed pages
    // and of the table's leaf pages. The database file must exist (a missing
    // one throws and nothing is created); nothing is written to it. Progress
    // is reported per carved page; a cancel stops at the next page or record
    // and keeps what was stored; any exception rolls back all this call stored.
    //
    // Messages (51-column layout tried before the 38-column one) are stored
    // with the identifier of the conversation chats names their sender in (a
    // one-to-one one before a group), else with the handle that
    // recoverDeletedHandles stored under that sender's row id. Carved messages
    // whose guid the database holds are left out. chats stay the caller's.
    void recoverDeletedMessages(const QList<_MsgChat*>& chats, RecoveryProgress* progress);
    void recoverDeletedHandles(RecoveryProgress* progress);
    // The message or handle a salvaged row describes; false when it is none.
    bool messageFromRow(const _SqliteRow& row, _MsgMessage& message);
    bool handleFromRow(const _SqliteRow& row, _MsgHandle& handle);

    // Rows of chat_message_join whose message exists, without item_type 4.
    qint64 messageCount();

    // Whether the message table has item_type; false before the first open().
    bool hasItemType() const;
    bool hasColumn(const QString& table, const QString& column) const;
    // Raises chat._last to date (never lowers it); nothing without _last.
    void updateChatLast(qint64 chatRowid, int date);

    qint64 findMessageByGuid(const QString& guid);
    qint64 findChatByGuid(const QString& guid);
    qint64 findAttachmentByGuid(const _MsgAttachment& attachment);
    qint64 findHandle(const _MsgHandle& handle);
    bool hasChatHandleJoin(qint64 chatRowid, qint64 handleRowid);
    // 0 when absent or when the message table has no logic_hash.
    qint64 findMessageByLogicHash(const _MsgMessage& message);
    // The same with the key already computed (message.logicHash()).
    qint64 findMessageByLogicHash(const QString& logicHash);

    qint64 insertHandle(const _MsgHandle& handle);
    // handle_id and other_handle come from the arguments (other_handle only
    // when above 0); an empty logicHash stores the message's own logicHash().
    qint64 insertMessage(const _MsgMessage& message, qint64 handleRowid, qint64 otherHandleRowid,
                         const QString& logicHash);
    qint64 insertAttachment(const _MsgAttachment& attachment);
    // Throws "IOS6MessageDb::insertChat, invalid chat, service_name:%1" unless
    // the service is "SMS" or "iMessage". Finds or inserts each participant and
    // joins it. Does not look for an existing chat: callers findChatByGuid first.
    qint64 insertChat(const _MsgChat& chat);

    // A repeated join replaces the existing row.
    void joinChatHandle(qint64 chatRowid, qint64 handleRowid);
    void joinChatMessage(qint64 chatRowid, qint64 messageRowid);
    void joinMessageAttachment(qint64 messageRowid, qint64 attachmentRowid);
    void setLastAddressedHandle(qint64 chatRowid, const QString& handleId);

    // Deletes the message row and its joins; the schema's triggers remove
    // handles and attachment rows nothing refers to any more. When the record
    // points to its chat and that chat has no message left, the chat goes with
    // its chat_handle_join rows (and so its orphaned handles). Files are not
    // touched. Many messages of the system's own files: MessageSetDelete.
    void deleteMessage(const _MsgMessage& message);

    // Replaces the database file's path; counts from the next open.
    void setPath(const QString& path);
    const QString& dbPath() const { return smsDbPath; }
    const QDir& folder() const { return databaseFolder; }
    const QDir& attachmentRoot() const { return fileRelayDir; }
    // The country library of the mobile country code given at construction,
    // which normalises the phone numbers of this database's handles.
    CountryLibDb& countryLibrary() { return countryDb; }
    // Table name to its CREATE statement, as of the last open().
    const QHash<QString, QString>& tables() const { return tableSql; }

    // The device path of an attachment ("/var/mobile/...", "~/Library/...")
    // as a path relative to the attachment root: a leading "/" removed, a
    // leading "~/" read as "var/mobile/", the characters : * ? " < > |
    // removed. Empty when the result is empty, absolute or has a ".."
    // component: such a name never becomes a file of ours.
    static QString attachmentRelativePath(const QString& filename);
    // Absolute path below root for filename; empty when the name is unsafe.
    static QString attachmentLocalPath(const QDir& root, const QString& filename);

private:
    // Opens, checkpoints and maps the existing file, then stores through store
    // every row of freed table pages (carved false) and every row carved with
    // layouts from the listed pages (carved true), in one recycle transaction.
    void recover(const QString& table, const QList<QList<_SqliteCol>>& layouts, bool (*filter)(const _SqliteRow&),
                 RecoveryProgress* progress, const std::function<void(const _SqliteRow& row, bool carved)>& store);
    void openExisting();
    void createNew();
    void createSchema();
    const _SqliteCol* column(const QString& table, const QString& name) const;
    bool hasChatLast() const;
    void upgrade();
    void readTables();
    void registerFunctions();
    void normaliseHandle(_MsgHandle& handle, QHash<QString, CountryRow>& countries);

    QDir databaseFolder;
    QDir fileRelayDir;
    IOSContactsMemDb contactsIndex;
    MessageRecycleDb recycleDb;  // F/recycle.db, opened only by the salvage and loadRecycled
    CountryLibDb countryDb;
    QHash<QString, QString> tableSql;
    QHash<QString, QHash<QString, _SqliteCol>> tableColumns;  // lower-case column names
    QString smsDbPath;
    bool upgradeSchema;
    RowInsert::TextCache insertCache;
    // Column tests of the inserts, taken from the column sets at open().
    struct Columns {
        bool messageOptional[13] = {};  // in the order of kOptionalMessageColumns
        bool logicHash = false;
        bool itemType = false;
        bool chatLast = false;
        bool chatDisplayName = false;
        bool chatGroupId = false;
        bool handleName = false;
        bool handlePhoto = false;
        bool userInfo = false;
        bool transferName = false;
        bool totalBytes = false;
    } has;
};

// Accept carved rows whose service column reads exactly "SMS" or "iMessage"
// (message rows of at least 38 values, handle rows of at least 5).
bool ios6MessageRowFilter(const _SqliteRow& row);
bool ios6HandleRowFilter(const _SqliteRow& row);
// The message table as the salvage carves it: the 38 columns of the iOS 6
// layout, or the 51 of later ones.
QList<_SqliteCol> ios6MessageColumns(bool longLayout);
