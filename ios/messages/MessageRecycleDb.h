#pragma once
// "recycle.db" beside a message database: messages and correspondents
// salvaged from the database's deleted data, each with its row id in the
// database it came from. Every message database reader carries one; it is
// opened (and created with its schema when missing) by its first operation,
// never by the constructor. Only the salvage operations write it, inside a
// transaction they hold; the operations here open none. One thread at a time;
// SQL failures throw std::exception.
#include "ios/messages/RecycledMessage.h"
#include "localdb/AbsDb.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

struct _MsgChat;
struct _MsgHandle;
struct _MsgStore;

class MessageRecycleDb : public AbsDb {
public:
    // Row ids the store gives what comes from here: a recycled message gets
    // kMessageBase minus its recycle row id; a conversation made up for it
    // kChatBase (kUnknownChatBase without a conversation identifier) minus
    // the message's handle_id, or the next free id below. Writers treat chats
    // at or below kUnknownChatBase as unknown.
    static constexpr qint64 kMessageBase = -2047483648LL;
    static constexpr qint64 kChatBase = -1947483647LL;
    static constexpr qint64 kUnknownChatBase = -2047483647LL;

    explicit MessageRecycleDb(const QString& path);
    ~MessageRecycleDb() override;

    // Opens the file read-write; a missing file is created with the schema
    // (a failing script throws "create MessageRecycleDb error. <cause>").
    void open() override;

    // sourceRowid > 0 is stored as src_rowid; otherwise it stays NULL.
    qint64 insertHandle(const _MsgHandle& handle, qint64 sourceRowid);
    // A guid that is not 8-4-4-4-12 letters and digits is replaced by a new
    // one; cache_has_attachments says whether the message has attachment
    // records.
    qint64 insertMessage(const _MsgMessage& message, const QString& chatIdentifier, const QString& handle,
                         qint64 sourceRowid);
    // Row id of the handle with the same id and service; 0 when none.
    qint64 findHandle(const _MsgHandle& handle);
    // Row id of the message with the same guid, or the same date, is_from_me
    // and text; 0 when none.
    qint64 findMessage(const _MsgMessage& message);
    void setMessageChat(const _MsgMessage& message, const QString& chatIdentifier, const QString& handle);
    // The handle stored with that source row id, its rowid being the source
    // row id; a default handle (rowid 0, service "SMS") when there is none.
    _MsgHandle handleBySourceRowid(qint64 sourceRowid);
    // Every message not marked skipped, salvaged flag set, row id
    // kMessageBase minus the recycle row id; no links.
    QList<_RecycledMessage> recycledMessages();
    QList<_MsgHandle> allHandles();

    const QString& filePath() const { return dbPath; }

private:
    QString dbPath;
};

// Adds the recycled messages whose row id the store does not hold, each in
// the store's conversation of its identifier (SMS and iMessage apart) or in
// one made up for it, with its sender when the conversation names it. Made-up
// records get free row ids in their ranges, so nothing in the store is
// replaced. Runs on the thread that owns the store.
void mergeRecycledMessages(QSharedPointer<_MsgStore>& store, const QList<_RecycledMessage>& messages);
// A made-up one-to-one SMS conversation with address, and its handle, under
// the first row id at or below rowid that neither the store's chats nor its
// handles use. The store owns both.
_MsgChat* addRecycledSmsChat(QSharedPointer<_MsgStore>& store, qint64 rowid, const QString& address);
