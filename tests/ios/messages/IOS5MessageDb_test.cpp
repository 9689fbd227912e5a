#include "ios/messages/IOS5MessageDb.h"

#include "core/MsgAttachment.h"
#include "core/MsgStore.h"
#include "Ios5Fixture.h"

#include "TestHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString kFffc(QChar(0xFFFC));

class IOS5MessageDbTest : public ::testing::Test {
protected:
    QDir folder() const { return QDir(dir.path()); }
    QString dbPath() const { return msgfixture::smsDbPath(folder()); }
    QSharedPointer<_MsgStore> load(qint64 chatId = 0) {
        QSharedPointer<_MsgStore> store(new _MsgStore);
        IOS5MessageDb reader(folder(), QString());
        reader.messages(store, chatId);
        return store;
    }

    QTemporaryDir dir;
};

TEST_F(IOS5MessageDbTest, ChatsOfNoneToThreeMembers) {
    {
        ios5fixture::Db db(dbPath());
        const qint64 m1 = db.sms(1, "+447700900001", 1000, "one");
        const qint64 m2 = db.sms(2, "+447700900002", 2000, "two");
        const qint64 m3 = db.sms(3, "+447700900003", 3000, "three");
        const qint64 m4 = db.sms(4, "+447700900004", 4000, "four");
        db.group(m1, 11);  // no member
        db.group(m2, 22);
        db.member(2, "+447700900002");
        db.member(2, "+447700900002");  // the same address again
        db.group(m3, 33);
        db.member(3, "+447700900003");
        db.member(3, "+447700900005");
        db.group(m4, 44);
        db.member(4, "+447700900004");
        db.member(4, "+447700900006");
        db.member(4, "+447700900007");
        db.group(999, 55);  // its newest message does not exist: no chat
    }
    QSharedPointer<_MsgStore> store(new _MsgStore);
    IOS5MessageDb(folder(), QString()).chats(store);
    ASSERT_EQ(store->chats.size(), 4);

    const _MsgChat* none = store->chats.value(1);
    EXPECT_EQ(none->chat_identifier, QStringLiteral("unknown"));
    EXPECT_EQ(none->guid, QStringLiteral("SMS;-;11"));
    EXPECT_EQ(none->_last, 1000);

    const _MsgChat* one = store->chats.value(2);
    EXPECT_EQ(one->chat_identifier, QStringLiteral("+447700900002"));
    EXPECT_EQ(one->guid, QStringLiteral("SMS;-;+447700900002"));
    EXPECT_EQ(one->style, 45);
    EXPECT_EQ(one->participants.size(), 1);
    EXPECT_EQ(one->service_name, QStringLiteral("SMS"));
    EXPECT_EQ(one->account_login, QStringLiteral("E:"));

    const QString groupId = makeGroupChatIdentifier(QStringLiteral("SMS;-;+447700900003"));
    const _MsgChat* two = store->chats.value(3);
    EXPECT_EQ(two->chat_identifier, groupId);
    EXPECT_EQ(two->guid, QStringLiteral("SMS;+;") + groupId);
    EXPECT_EQ(two->room_name, groupId);
    EXPECT_EQ(two->style, 43);
    EXPECT_EQ(two->account_id, guidFromBytes(two->guid.toUtf8()));

    const _MsgChat* three = store->chats.value(4);
    EXPECT_EQ(three->chat_identifier, makeGroupChatIdentifier(QStringLiteral("SMS;-;+447700900004")));
    EXPECT_EQ(three->participants.size(), 3);
    EXPECT_TRUE(three->participants.contains(QStringLiteral("+447700900007")));
}

TEST_F(IOS5MessageDbTest, MessageFieldsDatesAndSenders) {
    {
        ios5fixture::Db db(dbPath());
        const qint64 in = db.sms(1, "+447700900001", 5000, "hello", 2);
        db.sms(1, "+447700900001", 5001, "reply", 3);
        db.group(in, 1);
        db.member(1, "+447700900001");
        const qint64 g = db.sms(2, "+447700900003", 6000, "in the group", 2);
        db.sms(2, "", 6001, "mine in the group", 3);
        db.group(g, 2);
        db.member(2, "+447700900002");
        db.member(2, "+447700900003");
        db.madridChat("me2@example.org", {"me2@example.org"});
        db.imessage("me2@example.org", QString(), 5000, "same moment", 0, "IM-GUID-1");
        db.imessage("me2@example.org", QString(), 5002, "sent", 5003, "IM-GUID-2");
    }
    const auto store = load();
    ASSERT_EQ(store->messages.size(), 6);

    const _MsgMessage* in = store->messages.value(1);
    EXPECT_EQ(in->date, 5000) << "Unix seconds turned into seconds since 2001";
    EXPECT_EQ(in->date_read, 5000);
    EXPECT_EQ(in->date_delivered, 5000);
    EXPECT_EQ(in->is_from_me, 0);
    EXPECT_EQ(in->sourceRowid, 1);
    EXPECT_EQ(in->service, QStringLiteral("SMS"));
    EXPECT_EQ(in->account, QStringLiteral("e:"));
    EXPECT_EQ(in->version, 10);
    EXPECT_EQ(in->is_sent, 1);
    EXPECT_EQ(in->handle_id, 0);
    ASSERT_TRUE(in->handle);
    EXPECT_EQ(in->handle->id, QStringLiteral("+447700900001"));
    EXPECT_EQ(store->messages.value(2)->is_from_me, 1) << "flags 3";

    const _MsgMessage* fromMember = store->messages.value(3);
    ASSERT_TRUE(fromMember->handle) << "a group sender is found by address";
    EXPECT_EQ(fromMember->handle->id, QStringLiteral("+447700900003"));
    EXPECT_EQ(store->messages.value(4)->handle, nullptr) << "no sender for my own message in a group";

    const _MsgMessage* im = store->messages.value(5);
    EXPECT_EQ(im->date, 5000) << "an iMessage date stays as stored";
    EXPECT_EQ(im->guid, QStringLiteral("IM-GUID-1"));
    EXPECT_EQ(im->is_from_me, 0);
    EXPECT_EQ(im->service, QStringLiteral("iMessage"));
    EXPECT_EQ(im->account_guid, QStringLiteral("ACC"));
    ASSERT_TRUE(im->chat);
    EXPECT_EQ(im->chat->rowid, -1);
    EXPECT_EQ(im->chat->guid, QStringLiteral("iMessage;-;me2@example.org"));
    EXPECT_EQ(im->chat->_last, 5002);
    ASSERT_TRUE(im->handle);
    EXPECT_LT(im->handle->rowid, 0);
    EXPECT_EQ(store->messages.value(6)->is_from_me, 1);
}

// Dates 32 bits from 2001 do not hold read as none, never wrapped, and
// their messages keep everything else.
TEST_F(IOS5MessageDbTest, DatesThirtyTwoBitsDoNotHoldReadAsNone) {
    const qint64 past32Bits = qint64(1) << 32;
    {
        ios5fixture::Db db(dbPath());
        const qint64 sms = db.sms(1, "+447700900001", 5000, "far SMS");
        db.group(sms, 1);
        db.db.executeThrow(Sqlite3Sql("UPDATE message SET date=? WHERE ROWID=?")
                               .addInt64Param(std::numeric_limits<qint64>::min())
                               .addInt64Param(sms));
        db.madridChat("me2@example.org", {"me2@example.org"});
        db.imessage("me2@example.org", QString(), 5000 + past32Bits, "far iMessage", 5001 + past32Bits, "IM-GUID-1");
    }
    const auto store = load();
    ASSERT_EQ(store->messages.size(), 2);
    const _MsgMessage* sms = store->messages.value(1);
    EXPECT_EQ(sms->text, QStringLiteral("far SMS"));
    EXPECT_EQ(sms->date, 0);
    const _MsgMessage* im = store->messages.value(2);
    EXPECT_EQ(im->text, QStringLiteral("far iMessage"));
    EXPECT_EQ(im->date, 0);
    EXPECT_EQ(im->date_read, 0);
    EXPECT_EQ(im->date_delivered, 0);
    EXPECT_EQ(im->is_from_me, 0) << "no delivery date, no sign of a sent message";
    ASSERT_TRUE(im->chat);
    EXPECT_EQ(im->chat->_last, 0);
}

TEST_F(IOS5MessageDbTest, SmsGuidsAreStableAcrossLoads) {
    {
        ios5fixture::Db db(dbPath());
        db.group(db.sms(1, "+447700900001", 5000, "hello"), 1);
        db.member(1, "+447700900001");
    }
    const QString first = load()->messages.value(1)->guid;
    EXPECT_EQ(load()->messages.value(1)->guid, first);
    EXPECT_EQ(first, IOS5MessageDb::smsGuid(1, ios5fixture::unixDate(5000), QStringLiteral("+447700900001")));
}

TEST_F(IOS5MessageDbTest, MmsWithPictureTextAndVideoGivesMessageAndOneClone) {
    qint64 video = 0;
    {
        ios5fixture::Db db(dbPath());
        const qint64 m = db.sms(26, "+447700900001", 5000, "");
        db.group(m, 1);
        db.run("UPDATE msg_group SET ROWID=26");
        db.member(26, "+447700900001");
        db.part(m, 0, "application/smil", "smil.xml", "<smil/>");
        db.part(m, 1, "image/jpeg", "photo.jpg", "JPEGDATA");
        db.part(m, 2, "TEXT/PLAIN", "text.txt", "look at this \n");
        video = db.part(m, 3, "video/3gpp", "clip.3gp", "VIDEODATA");
    }
    for (int load = 0; load < 2; ++load) {
        QSharedPointer<_MsgStore> store(new _MsgStore);
        IOS5MessageDb reader(folder(), QString());
        reader.messages(store, 0);
        reader.messages(store, 0);  // a second call adds nothing
        ASSERT_EQ(store->messages.size(), 2);
        ASSERT_EQ(store->attachments.size(), 2);

        const _MsgMessage* m = store->messages.value(1);
        EXPECT_EQ(m->text, kFffc + QStringLiteral("\nlook at this"));
        ASSERT_EQ(m->attachments.size(), 1);
        const _MsgAttachment* photo = m->attachments.begin().value();
        EXPECT_EQ(photo->rowid, 2);
        EXPECT_EQ(photo->mime_type, QStringLiteral("image/jpeg"));
        EXPECT_EQ(photo->uti, QStringLiteral("public.jpeg"));
        EXPECT_EQ(photo->transfer_name, QStringLiteral("photo.jpg"));
        EXPECT_EQ(photo->is_outgoing, 0);
        const QString relative = QStringLiteral("var/mobile/Library/SMS/Parts/1a/01/1-1.jpg");
        EXPECT_EQ(photo->guid, guidFromBytes(relative.toUtf8()));
        EXPECT_EQ(photo->filename, QStringLiteral("~/Library/SMS/Attachments/%1/%2/%3/photo.jpg")
                                       .arg(photo->guid.left(2).toLower(), photo->guid.mid(2, 2).toLower(), photo->guid));
        EXPECT_EQ(photo->localPath, folder().absoluteFilePath(QStringLiteral("file-relay/") + relative));
        EXPECT_EQ(testutil::readFile(photo->localPath), QByteArray("JPEGDATA"));
        EXPECT_EQ(m->attributedBody, buildAttributedBody(photo->guid));

        const _MsgMessage* clone = store->messages.value(IOS5MessageDb::kMmsCloneBase - video);
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->text, kFffc);
        EXPECT_EQ(clone->sourceRowid, 1) << "sorts beside its message";
        EXPECT_EQ(clone->chat, m->chat);
        ASSERT_EQ(clone->attachments.size(), 1);
        const _MsgAttachment* clip = clone->attachments.begin().value();
        EXPECT_EQ(clone->guid, guidFromBytes(QStringLiteral("%1(1)").arg(clip->guid).toUtf8()));
        EXPECT_EQ(testutil::readFile(clip->localPath), QByteArray("VIDEODATA"));
        EXPECT_FALSE(m->chat->messages.contains(QString::number(clone->rowid)));
    }
}

TEST_F(IOS5MessageDbTest, PartFilesStayInsideThePartsFolder) {
    {
        ios5fixture::Db db(dbPath());
        const qint64 m = db.sms(1, "+447700900001", 5000, "");
        db.group(m, 1);
        db.part(m, 1, "image/png", "x.png/../../../../../../escape", "A");
        db.part(m, 2, "image/png", "name.verylongsuffix", "B");
    }
    const auto store = load();
    ASSERT_EQ(store->attachments.size(), 2);
    const QString parts = folder().absoluteFilePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Parts"));
    for (const _MsgAttachment* a : std::as_const(store->attachments)) {
        EXPECT_TRUE(a->localPath.startsWith(parts + QLatin1Char('/'))) << a->localPath.toStdString();
        EXPECT_TRUE(a->localPath.endsWith(QLatin1Char('.'))) << "no suffix taken: " << a->localPath.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder().absoluteFilePath(QStringLiteral("escape"))));
}

TEST_F(IOS5MessageDbTest, ChatIdLimitsTheLoad) {
    {
        ios5fixture::Db db(dbPath());
        for (int g = 1; g <= 7; ++g) {
            const qint64 m = db.sms(g, QStringLiteral("+44770090000%1").arg(g), 1000 + g, "sms");
            db.group(m, g);
            db.member(g, QStringLiteral("+44770090000%1").arg(g));
            db.part(m, 1, "image/gif", "a.gif", "GIF");
        }
        for (int c = 1; c <= 5; ++c) {
            const QString who = QStringLiteral("p%1@example.org").arg(c);
            db.madridChat(who, {who});
            db.imessage(who, QString(), 2000 + c, "im", 0, QStringLiteral("IM-%1").arg(c));
        }
    }
    struct Case { qint64 chatId; int messages; int attachments; };
    for (const Case& c : {Case{-5, 1, 0}, Case{0, 12, 7}, Case{7, 1, 1}}) {
        const auto store = load(c.chatId);
        EXPECT_EQ(store->messages.size(), c.messages) << c.chatId;
        EXPECT_EQ(store->attachments.size(), c.attachments) << c.chatId;
        EXPECT_EQ(store->chats.size(), 12) << "every chat is read";
        if (c.chatId == -5)
            EXPECT_EQ(store->messages.begin().value()->chat->rowid, -5);
    }
}

TEST_F(IOS5MessageDbTest, IMessageChatsAndAttachments) {
    {
        ios5fixture::Db db(dbPath());
        db.madridChat("group-room", {"a@example.org", "b@example.org"}, false);
        db.madridChat("nobody@example.org", {});
        db.insert("madrid_chat", {{"chat_identifier", "broken@example.org"}, {"participants", QByteArray("garbage")}});
        db.insert("madrid_attachment", {{"attachment_guid", "AAAAAAAA-1111-2222-3333-444444444444"},
                                        {"filename", "/var/mobile/Library/SMS/Attachments/aa/p.jpg"},
                                        {"mime_type", "image/jpeg"}, {"uti_type", "public.jpeg"},
                                        {"is_incoming", 1}, {"transfer_state", 5}, {"created_date", 7}});
        db.insert("madrid_attachment", {{"attachment_guid", "BBBBBBBB-1111-2222-3333-444444444444"},
                                        {"filename", "../../etc/passwd"}, {"is_incoming", 0}});
        db.imessage("b@example.org", "group-room", 100, "one", 0, "G1",
                    QByteArray("\x01guid:AAAAAAAA-1111-2222-3333-444444444444\x02", 44));
        db.imessage("a@example.org", "group-room", 101, "two", 0, "G2",
                    "AAAAAAAA-1111-2222-3333-444444444444;BBBBBBBB-1111-2222-3333-444444444444;"
                    "CCCCCCCC-1111-2222-3333-444444444444");
    }
    const auto store = load();
    const _MsgChat* group = store->chats.value(-1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->guid, QStringLiteral("iMessage;+;group-room"));
    EXPECT_EQ(group->participants.size(), 2);
    EXPECT_EQ(group->_last, 101);
    EXPECT_EQ(store->chats.value(-2)->guid, QStringLiteral("iMessage;-;nobody@example.org"));
    EXPECT_TRUE(store->chats.value(-3)->participants.isEmpty()) << "an unparsable participant list";
    EXPECT_EQ(store->handles.size(), 2);

    const _MsgMessage* one = store->messages.value(1);
    ASSERT_TRUE(one->handle);
    EXPECT_EQ(one->handle->id, QStringLiteral("b@example.org"));
    ASSERT_EQ(one->attachments.size(), 1);
    const _MsgAttachment* a = one->attachments.value(QStringLiteral("AAAAAAAA-1111-2222-3333-444444444444"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->rowid, -1);
    EXPECT_EQ(a->filename, QStringLiteral("~/Library/SMS/Attachments/aa/p.jpg"));
    EXPECT_EQ(a->localPath, folder().absoluteFilePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments/aa/p.jpg")));
    EXPECT_EQ(a->is_outgoing, 0);
    EXPECT_EQ(a->created_date, 7);
    EXPECT_EQ(one->attributedBody, buildAttributedBody(a->guid));

    const _MsgMessage* two = store->messages.value(2);
    EXPECT_EQ(two->attachments.size(), 2) << "a GUID without a row adds nothing";
    EXPECT_EQ(two->attributedBody, QByteArray("stored body"));
    EXPECT_EQ(store->attachments.value(-2)->localPath, QString()) << "a name leaving the folder gets no path";
}

TEST_F(IOS5MessageDbTest, ReadsWithoutWritingAndFailsOnMissingFile) {
    {
        ios5fixture::Db db(dbPath());
        db.group(db.sms(1, "+447700900001", 5000, "hello"), 1);
    }
    const QByteArray before = testutil::readFile(dbPath());
    EXPECT_EQ(load()->messages.size(), 1);
    EXPECT_EQ(testutil::readFile(dbPath()), before);

    QTemporaryDir empty;
    IOS5MessageDb missing{QDir(empty.path()), QString()};
    EXPECT_THROW(missing.messageCount(), std::exception);
    EXPECT_FALSE(QFileInfo::exists(msgfixture::smsDbPath(QDir(empty.path()))));
}

}  // namespace
