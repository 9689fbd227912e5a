#include "MsgStore.h"

#include "MsgAttachment.h"
#include "MsgChat.h"
#include "MsgHandle.h"
#include "MsgMessage.h"

#include <algorithm>

_MsgStore::~_MsgStore() {
    qDeleteAll(attachments);
    qDeleteAll(messages);
    qDeleteAll(handles);
    qDeleteAll(chats);
}

void resetMsgStore(QSharedPointer<_MsgStore>& store) { store = QSharedPointer<_MsgStore>::create(); }

QList<_MsgMessage*> allMessages(const QSharedPointer<_MsgStore>& store) {
    return store ? store->messages.values() : QList<_MsgMessage*>();
}

QList<_MsgChat*> allChats(const QSharedPointer<_MsgStore>& store) {
    return store ? store->chats.values() : QList<_MsgChat*>();
}

QList<_MsgMessage*> chatMessages(const QList<_MsgChat*>& chats) {
    QList<_MsgMessage*> list;
    for (const _MsgChat* chat : chats)
        if (chat)
            list += chat->messages.values();
    return list;
}

QHash<QString, MsgChatGroup> chatsByIdentifier(const QSharedPointer<_MsgStore>& store) {
    QHash<QString, MsgChatGroup> groups;
    if (!store)
        return groups;
    QList<qint64> ids = store->chats.keys();
    std::sort(ids.begin(), ids.end());
    for (qint64 id : std::as_const(ids)) {
        _MsgChat* chat = store->chats.value(id);
        if (!chat)
            continue;
        auto it = groups.find(chat->chat_identifier);
        if (it == groups.end()) {
            groups.insert(chat->chat_identifier, MsgChatGroup({chat}, chat->_last));
        } else {
            it->first.append(chat);
            it->second = std::max(it->second, chat->_last);
        }
    }
    return groups;
}

bool chatGroupNewerFirst(const MsgChatGroup& a, const MsgChatGroup& b) { return a.second > b.second; }
