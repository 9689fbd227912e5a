// The message backup and deletion threads under a real progress dialog.
#include "localdb/workers/BackupMMSThread.h"
#include "localdb/workers/DeleteMMSThread.h"

#include "core/MsgStore.h"
#include "export/ExportMessagesDb.h"
#include "tests/ios/messages/MsgFixture.h"
#include "WorkerHarness.h"

#include "TestHelpers.h"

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
    EXPECT_TRUE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/own.jpg"))));
}

TEST_F(DeleteTest, EmptyListSucceedsWithZero) {
    const workerharness::Run run = remove({});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_DELETE_0_MESSAGES")});
    EXPECT_EQ(count("select count(*) from message"), 5);
}

}  // namespace
