#include "ios/messages/MessageRecycleDb.h"

#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgStore.h"
#include "ios/messages/IOS5MessageDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "Ios5Fixture.h"
#include "MsgFixture.h"

#include "TestHelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using msgfixture::scalar;

namespace {

class MessageRecycleDbTest : public ::testing::Test {
protected:
    QString path() const { return QDir(dir.path()).absoluteFilePath(QStringLiteral("recycle.db")); }
    static _MsgMessage message(const QString& guid, int date, const QString& text) {
        _MsgMessage m;
        m.guid = guid;
        m.date = m.date_read = m.date_delivered = date;
        m.text = text;
        m.service = QStringLiteral("SMS");
        return m;
    }
    static _RecycledMessage recycled(qint64 recycleRowid, qint64 handleId, const QString& identifier,
                                     const QString& service = QStringLiteral("SMS"), const QString& handle = {}) {
        _RecycledMessage r;
        r.rowid = MessageRecycleDb::kMessageBase - recycleRowid;
        r.handle_id = handleId;
        r.date = int(100 + recycleRowid);
        r.service = service;
        r.chat_identifier = identifier;
        r.handle = handle;
        r.isSalvaged = true;
        return r;
    }

    QTemporaryDir dir;
};

TEST_F(MessageRecycleDbTest, ReadersCreateNothingUntilTheFirstOperation) {
    {
        IOS6MessageDb six(QDir(dir.path()), QString(), false);
        IOS5MessageDb five(QDir(dir.path()), QString());
    }
    EXPECT_FALSE(QFileInfo::exists(path()));
    MessageRecycleDb db(path());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(db.findMessage(message("x", 1, "t")), 0);
    EXPECT_EQ(scalar(path(), "select count(*) from sqlite_master where type='index' and sql is not null"), 7);
    EXPECT_EQ(scalar(path(), "select count(*) from sqlite_master where type='table' and name in ('message','chat','handle')"), 3);
}

TEST_F(MessageRecycleDbTest, InsertMessageKeepsOnlyGuidsOfTheGuidShape) {
    struct Case { const char* guid; bool kept; };
    const Case cases[] = {
        {"0A1B2C3D-AAAA-bbbb-CCCC-0123456789AB", true},
        {"abcdefgh-ijkl-mnop-qrst-uvwxyz012345", true},
        {"{0A1B2C3D-AAAA-BBBB-CCCC-0123456789AB}", false},
        {"word", false},
        {"", false},
    };
    MessageRecycleDb db(path());
    int date = 1;
    for (const Case& c : cases) {
        const qint64 rowid = db.insertMessage(message(QLatin1String(c.guid), date++, "t"), {}, {}, 0);
        Sqlite3Cursor r = db.queryThrow(Sqlite3Sql("select guid from message where rowid=?").addInt64Param(rowid));
        ASSERT_TRUE(r.moveNext());
        const QString stored = r.getText(0);
        if (c.kept)
            EXPECT_EQ(stored, QLatin1String(c.guid));
        else
            EXPECT_TRUE(stored != QLatin1String(c.guid) && stored.size() == 36) << c.guid;
    }
}

TEST_F(MessageRecycleDbTest, InsertsLookupsAndSourceRowids) {
    MessageRecycleDb db(path());
    _MsgHandle h;
    h.id = QStringLiteral("+447700900001");
    h.country = QStringLiteral("gb");
    EXPECT_EQ(db.insertHandle(h, 0), 1);
    h.id = QStringLiteral("+447700900002");
    EXPECT_EQ(db.insertHandle(h, 42), 2);
    EXPECT_EQ(scalar(path(), "select count(*) from handle where src_rowid is null"), 1);
    EXPECT_EQ(db.findHandle(h), 2);

    const _MsgHandle known = db.handleBySourceRowid(42);
    EXPECT_EQ(known.rowid, 42);
    EXPECT_EQ(known.id, QStringLiteral("+447700900002"));
    const _MsgHandle unknown = db.handleBySourceRowid(7);
    EXPECT_EQ(unknown.rowid, 0);
    EXPECT_TRUE(unknown.id.isEmpty());
    EXPECT_EQ(unknown.service, QStringLiteral("SMS"));

    _MsgMessage withFile = message(newGuid(), 500, "picture");
    withFile.cache_has_attachments = 0;
    _MsgAttachment file;
    withFile.attachments.insert(QStringLiteral("1"), &file);
    _MsgMessage plain = message(newGuid(), 600, "words");
    plain.cache_has_attachments = 1;
    db.insertMessage(withFile, QStringLiteral("+447700900001"), QStringLiteral("+447700900001"), 9);
    db.insertMessage(plain, {}, {}, 0);
    EXPECT_EQ(scalar(path(), "select cache_has_attachments from message where rowid=1"), 1);
    EXPECT_EQ(scalar(path(), "select cache_has_attachments from message where rowid=2"), 0);
    EXPECT_EQ(scalar(path(), "select src_rowid from message where rowid=1"), 9);
    EXPECT_EQ(scalar(path(), "select count(*) from message where src_rowid is null"), 1);

    EXPECT_EQ(db.findMessage(message(QStringLiteral("other guid"), 600, "words")), 2) << "date, sender and text";
    EXPECT_EQ(db.findMessage(message(plain.guid, 1, "x")), 2) << "guid";
    EXPECT_EQ(db.findMessage(message(QStringLiteral("other guid"), 600, "other words")), 0);

    db.setMessageChat(plain, QStringLiteral("chat1"), QStringLiteral("+4470"));
    EXPECT_EQ(scalar(path(), "select count(*) from message where chat_identifier='chat1' and handle='+4470'"), 1);
    EXPECT_EQ(db.allHandles().size(), 2);

    const QList<_RecycledMessage> back = db.recycledMessages();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].rowid, MessageRecycleDb::kMessageBase - 1);
    EXPECT_TRUE(back[0].isSalvaged);
    EXPECT_EQ(back[0].text, QStringLiteral("picture"));
    EXPECT_EQ(back[0].chat_identifier, QStringLiteral("+447700900001"));
    EXPECT_EQ(back[0].other_handle, -1);
}

TEST_F(MessageRecycleDbTest, MergeFindsOrMakesUpConversations) {
    QSharedPointer<_MsgStore> store(new _MsgStore);
    auto* existing = new _MsgChat;
    existing->rowid = 5;
    existing->chat_identifier = QStringLiteral("+447700900005");
    auto* owner = new _MsgHandle;
    owner->rowid = 8;
    owner->id = existing->chat_identifier;
    existing->participants.insert(QStringLiteral("8"), owner);
    store->chats.insert(5, existing);
    store->handles.insert(8, owner);
    auto* group = new _MsgChat;
    group->rowid = 6;
    group->chat_identifier = QStringLiteral("chat123");
    for (int i = 1; i <= 2; ++i) {
        auto* p = new _MsgHandle;
        p->rowid = 10 + i;
        p->id = QStringLiteral("+44770090001%1").arg(i);
        group->participants.insert(QString::number(p->rowid), p);
        store->handles.insert(p->rowid, p);
    }
    store->chats.insert(6, group);

    mergeRecycledMessages(store, {recycled(1, 3, QStringLiteral("+447700900005")),
                                  recycled(2, 3, QStringLiteral("+447700900009")),
                                  recycled(3, 3, QString()),
                                  recycled(4, 3, QStringLiteral("friend@example.org"), QStringLiteral("iMessage")),
                                  recycled(5, 3, QStringLiteral("chat123"), QStringLiteral("SMS"), QStringLiteral("+447700900012")),
                                  recycled(6, 3, QStringLiteral("+447700900009"))});

    const _MsgMessage* first = store->messages.value(MessageRecycleDb::kMessageBase - 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sourceRowid, 2047483649);
    EXPECT_TRUE(first->isSalvaged);
    EXPECT_EQ(first->chat, existing) << "the store's SMS chat of that identifier";
    EXPECT_EQ(first->handle, owner);

    const _MsgChat* madeUp = store->messages.value(MessageRecycleDb::kMessageBase - 2)->chat;
    EXPECT_EQ(madeUp->rowid, MessageRecycleDb::kChatBase - 3);
    EXPECT_EQ(madeUp->guid, QStringLiteral("SMS;-;+447700900009"));
    EXPECT_EQ(madeUp->participants.size(), 1);
    EXPECT_EQ(madeUp->participants.begin().value()->id, QStringLiteral("+447700900009"));
    EXPECT_EQ(madeUp->_last, 106);
    EXPECT_EQ(store->messages.value(MessageRecycleDb::kMessageBase - 6)->chat, madeUp) << "one chat per identifier";

    const _MsgChat* unknown = store->messages.value(MessageRecycleDb::kMessageBase - 3)->chat;
    EXPECT_EQ(unknown->guid, QStringLiteral("SMS;-;unknown3"));
    EXPECT_EQ(unknown->rowid, MessageRecycleDb::kUnknownChatBase - 3);

    const _MsgChat* im = store->messages.value(MessageRecycleDb::kMessageBase - 4)->chat;
    EXPECT_EQ(im->guid, QStringLiteral("iMessage;-;friend@example.org"));
    EXPECT_NE(im->rowid, madeUp->rowid) << "made-up chats of one handle_id get their own row ids";
    EXPECT_EQ(store->chats.value(im->rowid), im);
    EXPECT_EQ(store->chats.value(madeUp->rowid), madeUp);
    EXPECT_EQ(im->account_id, guidFromBytes("friend@example.org"));

    const _MsgMessage* inGroup = store->messages.value(MessageRecycleDb::kMessageBase - 5);
    EXPECT_EQ(inGroup->chat, group);
    ASSERT_TRUE(inGroup->handle) << "a group sender is found by address";
    EXPECT_EQ(inGroup->handle->id, QStringLiteral("+447700900012"));

    const qsizetype before = store->messages.size();
    mergeRecycledMessages(store, {recycled(1, 3, QStringLiteral("+447700900005"))});
    EXPECT_EQ(store->messages.size(), before) << "a row id the store holds is not merged again";
}

TEST_F(MessageRecycleDbTest, LoadRecycledOnBothReaders) {
    const QDir folder(dir.path());
    {
        IOS6MessageDb six(folder, QString(), false);
        six.beginTransaction();
        _MsgMessage live = message(QStringLiteral("AAAAAAAA-1111-2222-3333-444444444444"), 10, "live");
        six.insertMessage(live, 0, 0, {});
        six.endTransaction(true);
        MessageRecycleDb recycle(path());
        recycle.insertMessage(live, QStringLiteral("+447700900001"), {}, 1);
        recycle.insertMessage(message(QStringLiteral("BBBBBBBB-1111-2222-3333-444444444444"), 20, "gone"),
                              QStringLiteral("+447700900001"), {}, 2);
    }
    QSharedPointer<_MsgStore> six(new _MsgStore);
    IOS6MessageDb(folder, QString(), false).loadRecycled(six);
    ASSERT_EQ(six->messages.size(), 1) << "a guid the database holds is left out";
    EXPECT_EQ(six->messages.begin().value()->text, QStringLiteral("gone"));

    QFile::remove(msgfixture::smsDbPath(folder));
    { ios5fixture::Db five(msgfixture::smsDbPath(folder)); }
    QSharedPointer<_MsgStore> five(new _MsgStore);
    IOS5MessageDb(folder, QString()).loadRecycled(five);
    EXPECT_EQ(five->messages.size(), 2) << "no guid filter";
}

}  // namespace
