// The message backup and deletion threads under a real progress dialog.
#include "localdb/workers/BackupMMSThread.h"
#include "localdb/workers/DeleteMMSThread.h"

#include "core/MsgStore.h"
#include "export/ExportMessagesDb.h"
#include "tests/ios/messages/MsgFixture.h"
#include "WorkerHarness.h"

#include "TestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using msgfixture::scalar;
using workerharness::runCancelled;
using workerharness::runUnder;

namespace {

class MessageThreadsTest : public ::testing::Test {
protected:
    QDir folder() const { return QDir(dir.path()); }
    qint64 count(const QString& sql) const { return scalar(msgfixture::smsDbPath(folder()), sql); }
    QString relay(const QString& rel) const { return folder().absoluteFilePath(QStringLiteral("file-relay/") + rel); }

    QTemporaryDir dir;
    QTemporaryDir src;
    msgfixture::Builder b;
};

// ---------------------------------------------------------------- backup

TEST_F(MessageThreadsTest, BackupStoresAndCountsEveryMessage) {
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4470"), {h});
    b.message(chat, h, 30, QStringLiteral("three"));
    b.message(chat, h, 10, QStringLiteral("one"));
    b.message(chat, h, 20, QStringLiteral("two"));
    for (int pass = 0; pass < 2; ++pass) {
        ProgressForm form{QString()};
        BackupMMSThread thread(folder(), QString(), b.all(), &form);
        const workerharness::Run run = runUnder(form, thread);
        EXPECT_EQ(run.result, 1);
        EXPECT_FALSE(run.cancelled);
        EXPECT_EQ(run.progress, (QList<int>{33, 66, 100}));
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_EQ(run.boxes[0], QStringLiteral("IDS_SUC_BACKUP_3_MMS")) << "skipped messages are counted too";
    }
    EXPECT_EQ(count("select count(*) from message"), 3);
    EXPECT_EQ(count("select min(rowid) from message where text='one'"), 1) << "written in the message order";
}

TEST_F(MessageThreadsTest, BackupOfNothingStillCreatesTheDatabase) {
    ProgressForm form{QString()};
    BackupMMSThread thread(folder(), QString(), {}, &form);
    const workerharness::Run run = runUnder(form, thread);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_BACKUP_0_MMS")});
    EXPECT_TRUE(QFileInfo::exists(msgfixture::smsDbPath(folder())));
}

TEST_F(MessageThreadsTest, BackupFailureReportsAndKeepsNothingOfTheRun) {
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    _MsgChat* good = b.chat(QStringLiteral("SMS;-;+4470"), {h});
    _MsgChat* bad = b.chat(QStringLiteral("X;-;+4470"), {h}, QStringLiteral("MMS"));
    b.message(good, h, 1, QStringLiteral("stored first"));
    b.message(bad, h, 2, QStringLiteral("fails"));
    ProgressForm form{QString()};
    BackupMMSThread thread(folder(), QString(), b.all(), &form);
    const workerharness::Run run = runUnder(form, thread);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.cancelled);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("invalid chat, service_name:MMS")));
    EXPECT_EQ(count("select count(*) from message"), 0);
}

TEST_F(MessageThreadsTest, CancelledBackupWritesNothing) {
    _MsgHandle* h = b.handle(QStringLiteral("+4470"));
    b.message(b.chat(QStringLiteral("SMS;-;+4470"), {h}), h, 1, QStringLiteral("x"));
    ProgressForm form{QString()};
    BackupMMSThread thread(folder(), QString(), b.all(), &form);
    runCancelled(form, thread);
    EXPECT_EQ(count("select count(*) from message"), 0);
}

// ---------------------------------------------------------------- deletion

class DeleteTest : public MessageThreadsTest {
protected:
    // Stores four messages of one chat: m1 and m2 share one attachment, m3
    // has its own, m4 has none; a second chat holds one message m5. Reads
    // them back as the messages page would.
    void SetUp() override {
        _MsgHandle* h = b.handle(QStringLiteral("+4470"));
        _MsgHandle* other = b.handle(QStringLiteral("+4471"));
        _MsgChat* chat = b.chat(QStringLiteral("SMS;-;+4470"), {h});
        _MsgChat* lonely = b.chat(QStringLiteral("SMS;-;+4471"), {other});
        _MsgMessage* m1 = b.message(chat, h, 1, QStringLiteral("m1"));
        _MsgMessage* m2 = b.message(chat, h, 2, QStringLiteral("m2"));
        _MsgMessage* m3 = b.message(chat, h, 3, QStringLiteral("m3"));
        b.message(chat, h, 4, QStringLiteral("m4"));
        b.message(lonely, other, 5, QStringLiteral("m5"));
        testutil::writeFile(src.filePath(QStringLiteral("s")), "shared");
        testutil::writeFile(src.filePath(QStringLiteral("o")), "own");
        _MsgAttachment* shared = b.attach(m1, QStringLiteral("~/Library/SMS/shared.jpg"), src.filePath(QStringLiteral("s")));
        m2->attachments.insert(QStringLiteral("shared"), shared);
        b.attach(m3, QStringLiteral("~/Library/SMS/own.jpg"), src.filePath(QStringLiteral("o")));
        ExportMessagesDb writer(folder(), QString());
        writer.begin();
        for (const _MsgMessage* m : b.all())
            writer.write(*m);
        writer.end();

        IOS6MessageDb db(folder(), QString(), false);
        resetMsgStore(store);
        db.messages(store, 0);
        for (_MsgMessage* m : store->messages)
            byText.insert(QString(m->text).remove(QChar(0xFFFC)), m);
        ASSERT_EQ(byText.size(), 5);
    }
    workerharness::Run remove(QList<_MsgMessage*> list) {
        ProgressForm form{QString()};
        QDir f = folder();
        DeleteMMSThread thread(&f, &list, &form);
        return runUnder(form, thread);
    }

    // Every row of every message table and the stored schema, as text.
    static QStringList schema(const QString& path) {
        return rows(path, QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by name"));
    }
    static QStringList dump(const QString& path) {
        QStringList out = schema(path);
        for (const char* table : {"message", "chat", "handle", "attachment", "chat_message_join", "chat_handle_join",
                                  "message_attachment_join"})
            out += rows(path, QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1String(table)));
        return out;
    }
    static QStringList rows(const QString& path, const QString& sql) {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow(sql);
        QStringList out;
        while (c.moveNext()) {
            QStringList row;
            for (int i = 0; i < c.columnCount(); ++i)
                row << c.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    QString triggerSql(const char* name) const {
        const QStringList r = rows(msgfixture::smsDbPath(folder()),
                                   QStringLiteral("select sql from sqlite_master where name='%1'").arg(QLatin1String(name)));
        return r.value(0);
    }

    QSharedPointer<_MsgStore> store;
    QHash<QString, _MsgMessage*> byText;
};

TEST_F(DeleteTest, KeepsFilesThatRemainingRowsStillUse) {
    const workerharness::Run run = remove({byText["m1"], byText["m3"]});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_DELETE_2_MESSAGES")});
    EXPECT_EQ(count("select count(*) from message"), 3);
    EXPECT_TRUE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/shared.jpg")))) << "m2 still uses it";
    EXPECT_FALSE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/own.jpg"))));

    remove({byText["m2"]});
    EXPECT_FALSE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/shared.jpg"))));
}

TEST_F(DeleteTest, LastMessageTakesItsChatAndHandle) {
    remove({byText["m5"]});
    EXPECT_EQ(count("select count(*) from chat"), 1);
    EXPECT_EQ(count("select count(*) from handle where id='+4471'"), 0);
    EXPECT_EQ(count("select count(*) from chat_handle_join"), 1);
}

TEST_F(DeleteTest, NeverRemovesFilesOutsideTheDatabaseFolder) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("keep.jpg"));
    testutil::writeFile(victim, "not ours");
    for (_MsgAttachment* a : byText["m3"]->attachments)
        a->localPath = victim;
    remove({byText["m3"]});
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_EQ(count("select count(*) from message"), 4);
}

TEST_F(DeleteTest, CancelDeletesNothing) {
    QList<_MsgMessage*> list{byText["m3"]};
    ProgressForm form{QString()};
    QDir f = folder();
    DeleteMMSThread thread(&f, &list, &form);
    runCancelled(form, thread);
    EXPECT_EQ(count("select count(*) from message"), 5);
    EXPECT_TRUE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/own.jpg"))));
}

TEST_F(DeleteTest, FailureRollsBackAndRemovesNoFile) {
    {
        Sqlite3DB db;
        db.openThrow(msgfixture::smsDbPath(folder()), Sqlite3DB::ReadWrite);
        db.executeThrow("CREATE TRIGGER refuse BEFORE DELETE ON message WHEN old.text='m4'"
                        " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    }
    const workerharness::Run run = remove({byText["m3"], byText["m4"]});
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("refused by test"))) << run.boxes[0].toStdString();
    EXPECT_EQ(count("select count(*) from message"), 5) << "m3's deletion is rolled back too";
    EXPECT_TRUE(triggerSql("clean_orphaned_messages").startsWith(QStringLiteral("CREATE TRIGGER")));
    EXPECT_TRUE(triggerSql("clean_orphaned_attachments").startsWith(QStringLiteral("CREATE TRIGGER")));
    EXPECT_TRUE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/own.jpg"))));
}

TEST_F(DeleteTest, EmptyListSucceedsWithZero) {
    const workerharness::Run run = remove({});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_DELETE_0_MESSAGES")});
    EXPECT_EQ(count("select count(*) from message"), 5);
}

// The set deletion of the thread against the schema's triggers firing row by
// row (IOS6MessageDb::deleteMessage on each message in its own transaction
// on a copy): the same rows and schema remain, and a listed attachment's file
// goes exactly when no remaining row names it. m3 is also in the second chat,
// m1 and m2 share a file, and one message belongs to no chat (the trigger
// sweeps it away with the first chat join deleted). A database that lacks
// one of the sweeping triggers keeps what that trigger would have taken.
struct DeleteSet {
    const char* name;
    QStringList texts;
    QStringList absentTriggers;
};

class DeleteSetTest : public DeleteTest, public ::testing::WithParamInterface<DeleteSet> {};

TEST_P(DeleteSetTest, LeavesWhatTheTriggersRowByRowLeave) {
    const QString path = msgfixture::smsDbPath(folder());
    {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadWrite);
        db.executeThrow(Sqlite3Sql("insert into chat_message_join(chat_id, message_id) select c.rowid, m.rowid"
                                   " from chat c, message m where c.chat_identifier='+4471' and m.text like 'm3%'"));
        db.executeThrow("insert into message(guid, text, handle_id) values('lost', 'in no chat', 1)");
        for (const QString& trigger : GetParam().absentTriggers)
            db.executeThrow(QStringLiteral("drop trigger %1").arg(trigger));
    }
    const QStringList before = dump(path);
    const QStringList schemaBefore = schema(path);
    QList<_MsgMessage*> list;
    for (const QString& text : GetParam().texts)
        list << byText[text];

    QTemporaryDir copy;
    QDir(copy.path()).mkpath(QFileInfo(msgfixture::smsDbPath(QDir(copy.path()))).path());
    ASSERT_TRUE(QFile::copy(path, msgfixture::smsDbPath(QDir(copy.path()))));
    {
        IOS6MessageDb rowByRow(QDir(copy.path()), QString(), false);
        rowByRow.beginTransaction();
        for (const _MsgMessage* m : list)
            rowByRow.deleteMessage(*m);
        rowByRow.endTransaction(true);
    }
    const QStringList expected = dump(msgfixture::smsDbPath(QDir(copy.path())));
    ASSERT_NE(expected, before);

    EXPECT_EQ(remove(list).result, 1);
    const QStringList after = dump(path);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(schema(path), schemaBefore) << "the schema is stored unchanged";
    const QStringList names =
        rows(msgfixture::smsDbPath(QDir(copy.path())), QStringLiteral("select filename from attachment"));
    for (const _MsgMessage* m : store->messages)
        for (const _MsgAttachment* a : m->attachments)
            EXPECT_EQ(QFileInfo::exists(a->localPath), !list.contains(m) || names.contains(a->filename))
                << a->filename.toStdString();
}

const QString kOrphanedMessages = QStringLiteral("clean_orphaned_messages");
const QString kOrphanedAttachments = QStringLiteral("clean_orphaned_attachments");
const QStringList kAll{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4"),
                       QStringLiteral("m5")};

INSTANTIATE_TEST_SUITE_P(
    Sets, DeleteSetTest,
    ::testing::Values(DeleteSet{"m1_m3", {QStringLiteral("m1"), QStringLiteral("m3")}, {}},
                      DeleteSet{"m1_m2", {QStringLiteral("m1"), QStringLiteral("m2")}, {}},
                      DeleteSet{"m3_m5", {QStringLiteral("m3"), QStringLiteral("m5")}, {}},
                      DeleteSet{"m4", {QStringLiteral("m4")}, {}},
                      DeleteSet{"all", kAll, {}},
                      DeleteSet{"m1_m3_withoutOrphanedMessages", {QStringLiteral("m1"), QStringLiteral("m3")},
                                {kOrphanedMessages}},
                      DeleteSet{"m1_m2_withoutOrphanedAttachments", {QStringLiteral("m1"), QStringLiteral("m2")},
                                {kOrphanedAttachments}},
                      DeleteSet{"all_withoutEither", kAll, {kOrphanedMessages, kOrphanedAttachments}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
