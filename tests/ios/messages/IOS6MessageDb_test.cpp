#include "ios/messages/IOS6MessageDb.h"

#include "core/MsgStore.h"
#include "MsgFixture.h"
#include "platform/sqlite/SqliteError.h"

#include "TestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using msgfixture::scalar;

namespace {

// An older message database: a device's iOS 6 layout before the later
// columns, without the system's own columns.
const char kOlderLayout[] =
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT,"
    " replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country TEXT,"
    " attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, service TEXT, account TEXT,"
    " account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER,"
    " is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0,"
    " is_from_me INTEGER DEFAULT 0, is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0,"
    " is_auto_reply INTEGER DEFAULT 0, is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0,"
    " is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0, has_dd_results INTEGER DEFAULT 0,"
    " is_service_message INTEGER DEFAULT 0, is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT 0,"
    " is_archive INTEGER DEFAULT 0, cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT,"
    " was_data_detected INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0);"
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country TEXT,"
    " service TEXT NOT NULL, uncanonicalized_id TEXT, UNIQUE (id, service));"
    "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER,"
    " state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT, service_name TEXT, room_name TEXT,"
    " account_login TEXT, is_archived INTEGER DEFAULT 0, last_addressed_handle TEXT, display_name TEXT);"
    "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL,"
    " created_date INTEGER DEFAULT 0, start_date INTEGER DEFAULT 0, filename TEXT, uti TEXT, mime_type TEXT,"
    " transfer_state INTEGER DEFAULT 0, is_outgoing INTEGER DEFAULT 0);"
    "CREATE TABLE chat_handle_join (chat_id INTEGER, handle_id INTEGER, UNIQUE(chat_id, handle_id));"
    "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER, PRIMARY KEY (chat_id, message_id));"
    "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER,"
    " UNIQUE(message_id, attachment_id));"
    "CREATE TRIGGER before_delete_on_attachment BEFORE DELETE ON attachment BEGIN"
    " SELECT before_delete_attachment_path(OLD.ROWID, OLD.guid); END;"
    "INSERT INTO chat (guid, style, state, chat_identifier, service_name) VALUES ('SMS;-;+4470', 45, 3, '+4470', 'SMS');"
    "INSERT INTO handle (id, country, service) VALUES ('+4470', 'gb', 'SMS');"
    "INSERT INTO chat_handle_join VALUES (1, 1);"
    "INSERT INTO message (guid, text, handle_id, date) VALUES ('G1', 'old one', 1, 100);"
    "INSERT INTO message (guid, text, handle_id, date) VALUES ('G2', 'old two', 1, 300);"
    "INSERT INTO chat_message_join VALUES (1, 1);"
    "INSERT INTO chat_message_join VALUES (1, 2);";

class IOS6MessageDbTest : public ::testing::Test {
protected:
    QDir folder() const { return QDir(dir.path()); }
    QString dbPath() const { return msgfixture::smsDbPath(folder()); }

    // Puts a database made by script where the message database belongs.
    void makeDatabase(const char* script) {
        QDir().mkpath(QFileInfo(dbPath()).absolutePath());
        Sqlite3DB db;
        db.openThrow(dbPath(), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        ASSERT_EQ(db.exec(QString::fromLatin1(script), error), 0) << error.toStdString();
    }
    qint64 count(const QString& sql) const { return scalar(dbPath(), sql); }

    QTemporaryDir dir;
    msgfixture::Builder b;
};

// ---------------------------------------------------------------- schema and opening

TEST_F(IOS6MessageDbTest, NewDatabaseHasTheWholeSchema) {
    IOS6MessageDb db(folder(), QString(), true);
    EXPECT_EQ(db.messageCount(), 0);  // the first operation creates it
    ASSERT_TRUE(QFileInfo::exists(dbPath()));

    QSet<QString> tables;
    for (auto it = db.tables().constBegin(); it != db.tables().constEnd(); ++it)
        tables.insert(it.key());
    EXPECT_EQ(tables, (QSet<QString>{"message", "handle", "chat", "attachment", "chat_handle_join", "chat_message_join",
                                     "message_attachment_join", "sqlite_sequence"}));
    auto objects = [&db](const char* type) {
        QSet<QString> out;
        Sqlite3Cursor c = db.queryThrow(
            Sqlite3Sql("select name from sqlite_master where type=? and sql is not null").addTextParam(QLatin1String(type)));
        while (c.moveNext())
            out.insert(c.getText(0));
        return out;
    };
    EXPECT_EQ(objects("trigger"), (QSet<QString>{"clean_orphaned_handles2", "clean_orphaned_handles", "clean_orphaned_messages",
                                              "clean_orphaned_attachments", "set_message_has_attachments",
                                              "clear_message_has_attachments"}));
    EXPECT_EQ(objects("index"), (QSet<QString>{"message_idx_handle", "message_idx_logic_hash", "chat_idx_last",
                                            "chat_idx_identifier", "chat_message_join_idx_message_id"}));

    // The message table's columns in their declared order.
    const QStringList expected = QStringLiteral(
        "ROWID guid text replace service_center handle_id subject country attributedBody version type service account "
        "account_guid error date date_read date_delivered is_delivered is_finished is_emote is_from_me is_empty "
        "is_delayed is_auto_reply is_prepared is_read is_system_message is_sent has_dd_results is_service_message "
        "is_forward was_downgraded is_archive cache_has_attachments cache_roomnames was_data_detected was_deduplicated "
        "is_audio_message is_played date_played item_type other_handle group_title group_action_type share_status "
        "share_direction is_expirable expire_state message_action_type logic_hash").split(QLatin1Char(' '));
    QStringList names;
    Sqlite3Cursor c = db.queryThrow("PRAGMA table_info(message)");
    while (c.moveNext())
        names << c.getText(QStringLiteral("name"));
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(db.hasItemType());
    EXPECT_TRUE(db.tables().value("chat").contains(QLatin1String("_last INTEGER")));
}

TEST_F(IOS6MessageDbTest, SchemaScriptEndsLinesWithCrLf) {
    QFile f(QStringLiteral(":/res/localmsgdb_ddl.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray script = f.readAll();
    EXPECT_EQ(script.count("\r\n"), script.count('\n'));
    EXPECT_EQ(script.count("\nCREATE ") + (script.startsWith("CREATE ") ? 1 : 0), 18);
}

TEST_F(IOS6MessageDbTest, SetPathCountsFromTheNextOpen) {
    IOS6MessageDb db(folder(), QString(), false);
    EXPECT_FALSE(db.hasItemType()) << "nothing is known before the first open";
    const QString work = folder().absoluteFilePath(QStringLiteral("work/copy.db"));
    db.setPath(work);
    db.open();
    EXPECT_TRUE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(dbPath()));
    EXPECT_TRUE(db.hasItemType());
}

TEST_F(IOS6MessageDbTest, ZeroByteFileGetsTheSchema) {
    testutil::writeFile(dbPath(), QByteArray());
    IOS6MessageDb db(folder(), QString(), false);
    EXPECT_EQ(db.messageCount(), 0);
    EXPECT_TRUE(db.tables().contains(QStringLiteral("chat_message_join")));
}

TEST_F(IOS6MessageDbTest, FailedOpenClosesAndRetries) {
    testutil::writeFile(dbPath(), QByteArray("garbage that is not a database at all, long enough to be read"));
    IOS6MessageDb db(folder(), QString(), true);
    EXPECT_THROW(db.open(), std::exception);
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(db.tables().isEmpty());
    EXPECT_THROW(db.messageCount(), std::exception) << "a second call tries again";
    ASSERT_TRUE(QFile::remove(dbPath()));
    EXPECT_EQ(db.messageCount(), 0);
    EXPECT_TRUE(db.isOpen());
}

TEST_F(IOS6MessageDbTest, UnwritableFolderFailsWithoutLeavingAFile) {
    testutil::writeFile(folder().absoluteFilePath(QStringLiteral("file-relay")), "a file where a folder belongs");
    IOS6MessageDb db(folder(), QString(), true);
    EXPECT_THROW(db.open(), std::exception);
    EXPECT_FALSE(db.isOpen());
}

TEST_F(IOS6MessageDbTest, RecursiveTriggersStayOff) {
    IOS6MessageDb db(folder(), QString(), true);
    db.open();
    Sqlite3Cursor c = db.queryThrow("PRAGMA recursive_triggers");
    ASSERT_TRUE(c.moveNext());
    EXPECT_EQ(c.getInt(0), 0);

    // With recursive triggers on, "replace into" of an existing join would
    // fire the delete trigger and take the message with it.
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4470"), {h});
    _MsgMessage* m = b.message(chat, h, 10, QStringLiteral("hello"));
    const qint64 chatRowid = db.insertChat(*chat);
    const qint64 msgRowid = db.insertMessage(*m, db.findHandle(*h), 0, {});
    db.joinChatMessage(chatRowid, msgRowid);
    db.joinChatMessage(chatRowid, msgRowid);
    EXPECT_EQ(db.findMessageByGuid(m->guid), msgRowid);
    EXPECT_EQ(count("select count(*) from chat_message_join"), 1);
}

// SQLite loads a stored trigger text with a statement after it and ignores
// the rest; putting the trigger back must not run that rest.
TEST_F(IOS6MessageDbTest, ARestoredTriggerRunsNoStatementBesideItself) {
    makeDatabase(kOlderLayout);
    {
        Sqlite3DB crafted;
        crafted.openThrow(dbPath(), Sqlite3DB::ReadWrite);
        QString error;
        ASSERT_EQ(crafted.exec(QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = sql || "
                                              "'; DROP TABLE message' WHERE type='trigger'"),
                               error),
                  0)
            << error.toStdString();
    }
    IOS6MessageDb db(folder(), QString(), false);
    db.open();
    const QList<IOS6MessageDb::StoredTrigger> own = db.swapInSchemaTriggers();
    ASSERT_EQ(own.size(), 1);
    EXPECT_THROW(db.restoreTriggers(own), std::exception);
    db.close();
    EXPECT_EQ(count("select count(*) from sqlite_master where name='message'"), 1);
}

TEST_F(IOS6MessageDbTest, UpgradeAddsTheMissingColumnsWithDefaults) {
    makeDatabase(kOlderLayout);
    {
        IOS6MessageDb plain(folder(), QString(), false);
        plain.open();
        EXPECT_FALSE(plain.hasItemType());
        EXPECT_FALSE(plain.hasColumn(QStringLiteral("chat"), QStringLiteral("group_id")));
    }
    EXPECT_EQ(count("select count(*) from pragma_table_info('message') where name='item_type'"), 0)
        << "without the upgrade flag nothing changes";

    IOS6MessageDb db(folder(), QString(), true);
    db.open();
    EXPECT_TRUE(db.hasItemType());
    EXPECT_TRUE(db.hasColumn(QStringLiteral("chat"), QStringLiteral("group_id")));
    EXPECT_FALSE(db.hasColumn(QStringLiteral("chat"), QStringLiteral("_last"))) << "never added";
    EXPECT_FALSE(db.hasColumn(QStringLiteral("handle"), QStringLiteral("_ct_name")));
    EXPECT_EQ(count("select count(*) from message where item_type=0 and other_handle=-1 and is_expirable=0"), 2);
    EXPECT_EQ(count("select count(*) from sqlite_master where name='message_idx_logic_hash'"), 1);
    EXPECT_EQ(db.messageCount(), 2);
}

TEST_F(IOS6MessageDbTest, FailedUpgradeNamesItsStepAndIsUndone) {
    makeDatabase("CREATE TABLE chat (ROWID INTEGER PRIMARY KEY, guid TEXT); CREATE VIEW message AS SELECT 1 AS guid;");
    IOS6MessageDb db(folder(), QString(), true);
    try {
        db.open();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "line:127, sql:ALTER TABLE message ADD COLUMN is_audio_message INTEGER DEFAULT 0;, "
                               "error:Cannot add a column to a view");
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(count("select count(*) from pragma_table_info('chat') where name='group_id'"), 0)
        << "the step before it is rolled back with it";
}

TEST_F(IOS6MessageDbTest, ExistingLogicHashWithoutIndexStaysWithoutIt) {
    makeDatabase(kOlderLayout);
    makeDatabase("ALTER TABLE message ADD COLUMN logic_hash TEXT;");
    IOS6MessageDb db(folder(), QString(), true);
    db.open();
    EXPECT_EQ(count("select count(*) from sqlite_master where name='message_idx_logic_hash'"), 0);
}

TEST_F(IOS6MessageDbTest, ChatLastOnlyGrows) {
    IOS6MessageDb db(folder(), QString(), true);
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    const qint64 chat = db.insertChat(*b.chat(QStringLiteral("SMS;-;+4470"), {h}));
    db.updateChatLast(chat, 500);
    db.updateChatLast(chat, 400);
    EXPECT_EQ(count("select _last from chat"), 500);
}

TEST_F(IOS6MessageDbTest, ChatWithoutLastColumnTakesItsNewestMessage) {
    makeDatabase(kOlderLayout);
    IOS6MessageDb db(folder(), QString(), false);
    db.updateChatLast(1, 999);  // no such column: no statement
    QSharedPointer<_MsgStore> store;
    resetMsgStore(store);
    db.chats(store);
    ASSERT_TRUE(store->chats.contains(1));
    EXPECT_EQ(store->chats[1]->_last, 300);
}

// ---------------------------------------------------------------- reading

// Dates as later devices write them (nanoseconds), or past 32 bits either
// way, read as none, never wrapped, and their rows keep everything else.
TEST_F(IOS6MessageDbTest, DatesThirtyTwoBitsDoNotHoldReadAsNone) {
    makeDatabase(kOlderLayout);
    makeDatabase("UPDATE message SET date=400000000000000000, date_read=-2147483649, date_delivered=4294967596"
                 " WHERE guid='G2';"
                 "INSERT INTO attachment (guid, created_date, start_date) VALUES ('A1', 4294967396,"
                 " 9223372036854775807);"
                 "INSERT INTO message_attachment_join VALUES (2, 1);");
    IOS6MessageDb db(folder(), QString(), false);
    QSharedPointer<_MsgStore> store;
    resetMsgStore(store);
    db.messages(store, 0);
    ASSERT_EQ(store->messages.size(), 2);
    const _MsgMessage* far = store->messages.value(2);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->text, QStringLiteral("old two"));
    EXPECT_EQ(far->date, 0);
    EXPECT_EQ(far->date_read, 0);
    EXPECT_EQ(far->date_delivered, 0);
    EXPECT_EQ(store->messages.value(1)->date, 100);
    EXPECT_EQ(store->chats.value(1)->_last, 0) << "the newest date is the far one";
    ASSERT_EQ(far->attachments.size(), 1);
    EXPECT_EQ((*far->attachments.begin())->created_date, 0);
    EXPECT_EQ((*far->attachments.begin())->start_date, 0);
}

TEST_F(IOS6MessageDbTest, ReadsChatsHandlesMessagesAndAttachments) {
    IOS6MessageDb db(folder(), QStringLiteral("234"), true);
    _MsgHandle* ann = b.handle(QStringLiteral("+447911123456"));
    ann->_ct_name = QStringLiteral("Ann");
    _MsgHandle* mail = b.handle(QStringLiteral("Bob@Example.COM"), QStringLiteral("iMessage"));
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+447911123456"), {ann});
    _MsgChat* group = b.chat(QStringLiteral("iMessage;+;chat1"), {ann, mail}, QStringLiteral("iMessage"));
    _MsgMessage* m1 = b.message(chat, ann, 100, QStringLiteral("hi"));
    _MsgMessage* m2 = b.message(group, mail, 200, QStringLiteral("group"));
    _MsgMessage* loc = b.message(group, mail, 300, QStringLiteral("location"));
    loc->item_type = 4;
    b.attach(m1, QStringLiteral("/var/mobile/Library/SMS/Attachments/0a/10/IMG_0001.JPG"));
    b.attach(loc, QStringLiteral("~/Library/SMS/Attachments/0b/11/map.png"));

    db.beginTransaction();
    const qint64 c1 = db.insertChat(*chat);
    const qint64 c2 = db.insertChat(*group);
    for (_MsgMessage* m : {m1, m2, loc}) {
        const qint64 chatRowid = m->chat == chat ? c1 : c2;
        const qint64 row = db.insertMessage(*m, db.findHandle(*m->handle), 0, {});
        db.joinChatMessage(chatRowid, row);
        db.updateChatLast(chatRowid, m->date);
        for (_MsgAttachment* a : m->attachmentIds())
            db.joinMessageAttachment(row, db.insertAttachment(*a));
    }
    db.endTransaction(true);

    QSharedPointer<_MsgStore> store;
    resetMsgStore(store);
    db.messages(store, 0);
    ASSERT_EQ(store->chats.size(), 2);
    EXPECT_EQ(store->handles.size(), 2);
    EXPECT_EQ(store->messages.size(), 2) << "item_type 4 is not loaded";
    EXPECT_EQ(store->attachments.size(), 2) << "its attachment still is";
    EXPECT_EQ(db.messageCount(), 2);

    _MsgChat* readGroup = store->chats.value(c2);
    ASSERT_TRUE(readGroup);
    EXPECT_EQ(readGroup->participants.size(), 2);
    EXPECT_EQ(readGroup->_last, 300) << "_last counts every joined message";
    const _MsgHandle* readMail = nullptr;
    for (_MsgHandle* h : store->handles)
        if (h->service == QLatin1String("iMessage"))
            readMail = h;
    ASSERT_TRUE(readMail);
    EXPECT_TRUE(readGroup->participants.contains(QString::number(readMail->rowid)));
    EXPECT_EQ(readMail->id, QStringLiteral("bob@example.com")) << "normalised in memory";
    EXPECT_EQ(readMail->country, QStringLiteral("gb")) << "the mobile country code's country";
    EXPECT_EQ(count("select count(*) from handle where id='Bob@Example.COM'"), 1) << "the row keeps its id";

    _MsgMessage* hi = nullptr;
    for (_MsgMessage* m : store->messages)
        if (m->text.startsWith(QLatin1String("hi")))
            hi = m;
    ASSERT_TRUE(hi);
    EXPECT_EQ(hi->sourceRowid, hi->rowid);
    ASSERT_TRUE(hi->handle);
    EXPECT_EQ(hi->handle->_ct_name, QStringLiteral("Ann")) << "from the _ct_name column without an address book";
    EXPECT_EQ(hi->chat, store->chats.value(c1));
    EXPECT_EQ(hi->country, QStringLiteral("gb"));
    ASSERT_EQ(hi->attachments.size(), 1);
    EXPECT_EQ(hi->attachments.begin().value()->localPath,
              folder().absoluteFilePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments/0a/10/IMG_0001.JPG")));

    // A second read adds nothing; a limited read loads one chat's messages.
    db.messages(store, 0);
    EXPECT_EQ(store->messages.size(), 2);
    QSharedPointer<_MsgStore> one;
    resetMsgStore(one);
    db.messages(one, c1);
    EXPECT_EQ(one->chats.size(), 2);
    EXPECT_EQ(one->messages.size(), 1);
}

struct PathCase {
    const char* name;
    const char* filename;
    const char* relative;  // "" when the name must never become a file of ours
};

class AttachmentPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(AttachmentPath, StaysBelowTheAttachmentRoot) {
    const PathCase& c = GetParam();
    QTemporaryDir dir;
    const QDir root(dir.filePath(QStringLiteral("file-relay")));
    const QString local = IOS6MessageDb::attachmentLocalPath(root, QString::fromUtf8(c.filename));
    if (*c.relative)
        EXPECT_EQ(local, root.absoluteFilePath(QString::fromUtf8(c.relative)));
    else
        EXPECT_TRUE(local.isEmpty()) << local.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, AttachmentPath,
    ::testing::Values(
        PathCase{"absoluteDevicePath", "/var/mobile/Library/SMS/Attachments/0a/10/IMG_0001.JPG",
                 "var/mobile/Library/SMS/Attachments/0a/10/IMG_0001.JPG"},
        PathCase{"homePath", "~/Library/SMS/Attachments/0a/10/IMG_0001.JPG",
                 "var/mobile/Library/SMS/Attachments/0a/10/IMG_0001.JPG"},
        PathCase{"forbiddenCharacters", "~/Library/a:b*c?d\"e<f>g|h.jpg", "var/mobile/Library/abcdefgh.jpg"},
        PathCase{"backslashStays", "~/Library/a\\b.jpg", "var/mobile/Library/a\\b.jpg"},
        PathCase{"rootedName", "/etc/x", "etc/x"},
        PathCase{"relativeUp", "../../x", ""},
        PathCase{"homeUp", "~/../../../../etc/passwd", ""},
        PathCase{"doubleSlash", "//etc/x", ""},
        PathCase{"innerUp", "/var/mobile/../../../x", ""},
        PathCase{"empty", "", ""},
        PathCase{"onlyForbidden", "::", ""}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- lookups and inserts

TEST_F(IOS6MessageDbTest, InsertChatChecksItsServiceBeforeWriting) {
    IOS6MessageDb db(folder(), QString(), true);
    db.open();
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    for (const QString& service : {QStringLiteral("sms"), QString()}) {
        _MsgChat* chat = b.chat(QStringLiteral("X;-;") + service, {h}, service);
        try {
            db.insertChat(*chat);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("IOS6MessageDb::insertChat, invalid chat, service_name:") + service);
        }
    }
    EXPECT_EQ(count("select count(*) from chat"), 0);
    EXPECT_EQ(count("select count(*) from handle"), 0);
}

TEST_F(IOS6MessageDbTest, InsertChatReusesHandlesAndMakesGroupIds) {
    IOS6MessageDb db(folder(), QString(), true);
    _MsgHandle* known = b.handle(QStringLiteral("+4470"));
    _MsgHandle* fresh = b.handle(QStringLiteral("+4471"));
    const qint64 knownRowid = db.insertHandle(*known);
    _MsgChat* chat = b.chat(QStringLiteral("SMS;+;chat42"), {known, fresh});
    const qint64 rowid = db.insertChat(*chat);
    EXPECT_EQ(db.findChatByGuid(chat->guid), rowid);
    EXPECT_EQ(count("select count(*) from handle"), 2);
    EXPECT_TRUE(db.hasChatHandleJoin(rowid, knownRowid));
    EXPECT_TRUE(db.hasChatHandleJoin(rowid, db.findHandle(*fresh)));
    EXPECT_EQ(count("select count(*) from chat where group_id='" + guidFromBytes("SMS;+;chat42") + "'"), 1);

    db.joinChatHandle(rowid, knownRowid);
    EXPECT_EQ(count("select count(*) from chat_handle_join"), 2) << "a repeated join replaces";
    _MsgHandle other = *known;
    other.service = QStringLiteral("iMessage");
    EXPECT_EQ(db.findHandle(other), 0);
}

TEST_F(IOS6MessageDbTest, InsertMessageFillsOptionalColumnsByTheRules) {
    IOS6MessageDb db(folder(), QString(), true);
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4470"), {h});
    _MsgMessage* plain = b.message(chat, h, 10, QStringLiteral("a"));
    _MsgMessage* event = b.message(chat, h, 11, QStringLiteral("b"));
    event->item_type = 1;
    const qint64 r1 = db.insertMessage(*plain, 7, 0, {});
    const qint64 r2 = db.insertMessage(*event, 7, 9, QStringLiteral("given"));
    EXPECT_EQ(count(QStringLiteral("select other_handle from message where rowid=%1").arg(r1)), -1);
    EXPECT_EQ(count(QStringLiteral("select other_handle from message where rowid=%1").arg(r2)), 9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from message where rowid=%1 and logic_hash='%2'").arg(r1).arg(plain->logicHash())), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from message where rowid=%1 and logic_hash='given'").arg(r2)), 1);
    EXPECT_EQ(db.findMessageByLogicHash(*plain), r1);
    _MsgMessage copy = *plain;
    copy.guid = newGuid();
    EXPECT_EQ(db.findMessageByLogicHash(copy), r1) << "the key ignores the guid";
}

TEST_F(IOS6MessageDbTest, InsertIntoAnOlderLayoutLeavesMissingColumnsOut) {
    makeDatabase(kOlderLayout);
    IOS6MessageDb db(folder(), QString(), false);
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    h->_ct_name = QStringLiteral("Ann");
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4499"), {h});
    _MsgMessage* m = b.message(chat, h, 10, QStringLiteral("new"));
    m->item_type = 0;
    _MsgAttachment* a = b.attach(m, QStringLiteral("~/Library/x.jpg"));
    a->transfer_name = QStringLiteral("x.jpg");
    a->total_bytes = 10;
    EXPECT_EQ(db.findMessageByLogicHash(*m), 0) << "no logic_hash column";
    const qint64 chatRowid = db.insertChat(*chat);
    const qint64 row = db.insertMessage(*m, db.findHandle(*h), 0, {});
    db.joinChatMessage(chatRowid, row);
    db.joinMessageAttachment(row, db.insertAttachment(*a));
    EXPECT_EQ(db.messageCount(), 3);

    // Removing an attachment row fires the device trigger that calls the
    // registered function: no error.
    EXPECT_NO_THROW(db.executeThrow("DELETE FROM attachment"));
}

// ---------------------------------------------------------------- deletion

TEST_F(IOS6MessageDbTest, DeletingTheLastMessageRemovesTheChatItsJoinsAndHandles) {
    IOS6MessageDb db(folder(), QString(), true);
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgHandle* silent = b.handle(QStringLiteral("+4479"));  // a participant who never wrote
    _MsgChat* chat = b.chat(QStringLiteral("SMS;+;chat9"), {h, silent});
    _MsgMessage* m = b.message(chat, h, 10, QStringLiteral("only"));
    const qint64 chatRowid = db.insertChat(*chat);
    m->rowid = db.insertMessage(*m, db.findHandle(*h), 0, {});
    db.joinChatMessage(chatRowid, m->rowid);
    _MsgChat readChat = *chat;
    readChat.rowid = chatRowid;
    m->chat = &readChat;

    db.deleteMessage(*m);
    EXPECT_EQ(count("select count(*) from chat"), 0);
    EXPECT_EQ(count("select count(*) from chat_handle_join"), 0);
    EXPECT_EQ(count("select count(*) from handle"), 0);
    EXPECT_EQ(count("select count(*) from message"), 0);
}

TEST_F(IOS6MessageDbTest, DeletingWithoutChatKeepsTheEmptyChat) {
    IOS6MessageDb db(folder(), QString(), true);
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4470"), {h});
    _MsgMessage* m = b.message(nullptr, h, 10, QStringLiteral("only"));
    const qint64 chatRowid = db.insertChat(*chat);
    m->rowid = db.insertMessage(*m, db.findHandle(*h), 0, {});
    db.joinChatMessage(chatRowid, m->rowid);
    db.deleteMessage(*m);
    EXPECT_EQ(count("select count(*) from chat"), 1);
    EXPECT_EQ(count("select count(*) from handle"), 1) << "still joined to the chat";
}

TEST_F(IOS6MessageDbTest, SharedAttachmentRowOutlivesOneOfItsMessages) {
    IOS6MessageDb db(folder(), QString(), true);
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4470"), {h});
    _MsgMessage* m1 = b.message(chat, h, 10, QStringLiteral("one"));
    _MsgMessage* m2 = b.message(chat, h, 20, QStringLiteral("two"));
    _MsgAttachment* shared = b.attach(m1, QStringLiteral("~/Library/s.jpg"));
    _MsgAttachment* own = b.attach(m1, QStringLiteral("~/Library/o.jpg"));
    const qint64 chatRowid = db.insertChat(*chat);
    const qint64 sharedRow = db.insertAttachment(*shared);
    const qint64 ownRow = db.insertAttachment(*own);
    m1->rowid = db.insertMessage(*m1, db.findHandle(*h), 0, {});
    m2->rowid = db.insertMessage(*m2, db.findHandle(*h), 0, {});
    for (_MsgMessage* m : {m1, m2})
        db.joinChatMessage(chatRowid, m->rowid);
    db.joinMessageAttachment(m1->rowid, sharedRow);
    db.joinMessageAttachment(m1->rowid, ownRow);
    db.joinMessageAttachment(m2->rowid, sharedRow);
    EXPECT_EQ(count(QStringLiteral("select cache_has_attachments from message where rowid=%1").arg(m2->rowid)), 1);

    db.deleteMessage(*m1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachment where rowid=%1").arg(sharedRow)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachment where rowid=%1").arg(ownRow)), 0);
    EXPECT_EQ(count("select count(*) from chat"), 1);
}

}  // namespace
