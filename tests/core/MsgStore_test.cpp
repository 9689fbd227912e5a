#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"

#include "TestHelpers.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

_MsgChat* addChat(_MsgStore& s, qint64 rowid, const char* identifier, int last) {
    auto* c = new _MsgChat;
    c->rowid = rowid;
    c->chat_identifier = QString::fromLatin1(identifier);
    c->_last = last;
    s.chats.insert(rowid, c);
    return c;
}

_MsgMessage* addMessage(_MsgStore& s, _MsgChat* chat, qint64 rowid) {
    auto* m = new _MsgMessage;
    m->rowid = m->sourceRowid = rowid;
    m->chat = chat;
    chat->messages.insert(QString::number(rowid), m);
    s.messages.insert(rowid, m);
    return m;
}

TEST(MsgStore, ResetGivesAnEmptyStoreAndReleasesTheOld) {
    QSharedPointer<_MsgStore> store;
    resetMsgStore(store);
    ASSERT_TRUE(store);
    _MsgChat* chat = addChat(*store, 1, "+1", 0);
    addMessage(*store, chat, 1);
    auto* h = new _MsgHandle;
    store->handles.insert(1, h);
    auto* a = new _MsgAttachment;
    store->attachments.insert(1, a);
    store->messages.value(1)->attachments.insert(QStringLiteral("1"), a);
    store->messages.value(1)->handle = h;

    QWeakPointer<_MsgStore> old = store;
    QSharedPointer<_MsgStore> sharer = store;
    resetMsgStore(store);
    EXPECT_TRUE(store->chats.isEmpty() && store->messages.isEmpty());
    EXPECT_FALSE(old.isNull());  // still shared
    sharer.reset();
    EXPECT_TRUE(old.isNull());  // deleted with its last sharer (records freed: see the sanitizer build)
}

TEST(MsgStore, ListsAndChatMessages) {
    auto store = QSharedPointer<_MsgStore>::create();
    _MsgChat* a = addChat(*store, 1, "+1", 10);
    _MsgChat* b = addChat(*store, 2, "+2", 20);
    addMessage(*store, a, 1);
    addMessage(*store, a, 2);
    addMessage(*store, b, 3);
    EXPECT_EQ(allMessages(store).size(), 3);
    EXPECT_EQ(allChats(store).size(), 2);
    const QList<_MsgMessage*> inB = chatMessages({b});
    ASSERT_EQ(inB.size(), 1);
    EXPECT_EQ(inB[0]->rowid, 3);
    const QList<_MsgMessage*> both = chatMessages({b, a});
    ASSERT_EQ(both.size(), 3);
    EXPECT_EQ(both[0]->chat, b);  // chats in list order
    EXPECT_TRUE(allMessages({}).isEmpty());
}

TEST(MsgStore, ChatsGroupByIdentifierDatedByTheNewest) {
    auto store = QSharedPointer<_MsgStore>::create();
    _MsgChat* sms = addChat(*store, 1, "+4412345", 100);
    _MsgChat* imessage = addChat(*store, 2, "+4412345", 200);
    imessage->service_name = QStringLiteral("iMessage");
    addChat(*store, 3, "+4400000", 150);
    addChat(*store, 4, "+4499999", 150);

    const QHash<QString, MsgChatGroup> groups = chatsByIdentifier(store);
    ASSERT_EQ(groups.size(), 3);
    const MsgChatGroup g = groups.value(QStringLiteral("+4412345"));
    EXPECT_EQ(g.first, (QList<_MsgChat*>{sms, imessage}));
    EXPECT_EQ(g.second, 200);

    QList<MsgChatGroup> list = groups.values();
    std::sort(list.begin(), list.end(), chatGroupNewerFirst);
    EXPECT_EQ(list[0].second, 200);
    EXPECT_EQ(list[2].second, 150);
    // Strict: equal dates are not "newer".
    EXPECT_FALSE(chatGroupNewerFirst(list[1], list[2]));
    EXPECT_FALSE(chatGroupNewerFirst(list[2], list[1]));
}

}  // namespace
