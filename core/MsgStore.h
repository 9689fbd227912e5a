#pragma once
// All message records read from one message database. The store owns every
// record in its four tables; the pointers inside records refer to records of
// the same store. It is filled on one thread and only read afterwards, shared
// through a QSharedPointer and deleted with its last sharer.
#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>

struct _MsgAttachment;
struct _MsgChat;
struct _MsgHandle;
struct _MsgMessage;

struct _MsgStore {
    QHash<qint64, _MsgChat*> chats;  // by row id
    QHash<qint64, _MsgHandle*> handles;
    QHash<qint64, _MsgMessage*> messages;
    QHash<qint64, _MsgAttachment*> attachments;

    _MsgStore() = default;
    // Deletes every attachment, message, handle and chat, in that order.
    ~_MsgStore();
    _MsgStore(const _MsgStore&) = delete;
    _MsgStore& operator=(const _MsgStore&) = delete;
};

// The chats of one chat_identifier (an SMS and an iMessage chat of one
// correspondent) and the newest _last among them.
using MsgChatGroup = QPair<QList<_MsgChat*>, int>;

// Makes store hold a new, empty store; the old one goes with its last sharer.
void resetMsgStore(QSharedPointer<_MsgStore>& store);
// The values of the messages / chats table (no particular order).
QList<_MsgMessage*> allMessages(const QSharedPointer<_MsgStore>& store);
QList<_MsgChat*> allChats(const QSharedPointer<_MsgStore>& store);
// For each chat in list order, the values of its messages table.
QList<_MsgMessage*> chatMessages(const QList<_MsgChat*>& chats);
// Chats grouped by chat_identifier; within a group in ascending row id.
QHash<QString, MsgChatGroup> chatsByIdentifier(const QSharedPointer<_MsgStore>& store);
// Newest group first: true when a's date is strictly later than b's.
bool chatGroupNewerFirst(const MsgChatGroup& a, const MsgChatGroup& b);
