// A transfer of messages to an iPhone killed while it changed the device's
// backup, then the next transfer: its device backup brings the same folder up
// to date with the backup tool, which writes what the phone changed since.
// The phone must get that backup with the chosen messages merged in: the old
// database that the killed change kept never comes back over the tool's
// new one.
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"
#include "ios/backup/workers/IOSMobileRestoreThread.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"

#include "BackupToolFixture.h"
#include "KilledCommit.h"
#include "WorkerRun.h"
#include "export/ExportMessagesDb.h"
#include "tests/ios/messages/MsgFixture.h"

#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using msgfixture::Builder;

QByteArray messageDb(Builder& messages) {
    QTemporaryDir folder;
    ExportMessagesDb writer(QDir(folder.path()), QString());
    writer.begin();
    for (_MsgMessage* m : messages.all())
        writer.write(*m);
    writer.end();
    return testutil::readFile(msgfixture::smsDbPath(QDir(folder.path())));
}

QStringList texts(const QString& db) {
    Sqlite3DB conn;
    conn.openThrow(db, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = conn.queryThrow(QStringLiteral("select text from message order by ROWID"));
    QStringList values;
    while (c.moveNext())
        values << c.getText(0);
    return values;
}

class TransferAfterAKill : public DeviceBackup {
protected:
    QDir root() const { return QDir(vol() + QStringLiteral("/__quillobarte_iosbk_temp")); }
    void setPhoneMessages(Builder& messages) {
        tool->setDeviceFile(kUdid, QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"),
                            messageDb(messages));
    }

    // The steps of one transfer, each as its page runs it; the first failure ends it.
    void transfer(const QString& cache, const QList<_MsgMessage*>& chosen) {
        const workerrun::Outcome backedUp = backup();
        ASSERT_TRUE(backedUp.succeeded) << backedUp.boxes.join(QLatin1Char('\n')).toStdString();
        // The killed change was undone before the tool wrote the folder.
        EXPECT_EQ(killedcommit::changeTraces(backupFolder()), QStringList());
        BackupManifest manifest(backupFolder());
        manifest.readManifestPlist();
        ASSERT_NO_THROW(manifest.load());
        const workerrun::Outcome cached = workerrun::run(
            [&](ProgressForm* f) { return std::make_unique<ITunesCacheSMSThread>(&manifest, QDir(cache), f); });
        ASSERT_TRUE(cached.succeeded) << cached.boxes.join(QLatin1Char('\n')).toStdString();
        IOS6MessageDb cachedDb(QDir(cache), QString(), false);
        const workerrun::Outcome merged = workerrun::run([&](ProgressForm* f) {
            return std::make_unique<IOS6RestoreMessagesThread>(QString(), &chosen, &cachedDb, QDir(backupFolder()), f);
        });
        ASSERT_TRUE(merged.succeeded) << merged.boxes.join(QLatin1Char('\n')).toStdString();
        const workerrun::Outcome restored = workerrun::run(
            [&](ProgressForm* f) { return std::make_unique<IOSMobileRestoreThread>(&device, root(), f); });
        ASSERT_TRUE(restored.succeeded) << restored.boxes.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(TransferAfterAKill, ThePhoneGetsTheToolsNewBackupWithTheMergedMessages) {
    Builder phone, chosen;
    _MsgHandle* ann = phone.handle(QStringLiteral("+15550001"));
    _MsgChat* annChat = phone.chat(QStringLiteral("SMS;-;+15550001"), {ann});
    phone.message(annChat, ann, 1000, QStringLiteral("received before"));
    _MsgHandle* cid = chosen.handle(QStringLiteral("+15550003"));
    _MsgChat* cidChat = chosen.chat(QStringLiteral("SMS;-;+15550003"), {cid});
    cidChat->rowid = 9;
    const QList<_MsgMessage*> chosenNow{chosen.message(cidChat, cid, 5000, QStringLiteral("chosen now"))};

    setPhoneMessages(phone);
    ASSERT_TRUE(backup().succeeded);
    QTemporaryDir original;
    killedcommit::copyFiles(backupFolder(), original.path());
    const QByteArray before =
        testutil::readFile(tool->deviceFolder(kUdid).absoluteFilePath(QStringLiteral("HomeDomain/Library/SMS/sms.db")));
    phone.message(annChat, ann, 2000, QStringLiteral("received since"));

    // The next transfer's backup brings the folder up to date after the
    // killed change is undone; or another program (the user's own backup
    // tool) does it before, on a volume without hard links, writing files of
    // the size and in the time step of those the killed change put in place.
    const struct {
        const char* name;
        bool hardLinks;
        bool anotherProgram;
    } writers[] = {
        {"hard links", true, false},
        {"no hard links", false, false},
        {"no hard links, another program in the commit's size and time", false, true},
    };
    for (const auto& w : writers) {
        const bool hardLinks = w.hardLinks;
        int timed = 0;
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(testing::Message() << w.name << ", killed at step " << step);
            killedcommit::copyFiles(original.path(), backupFolder());
            tool->setDeviceFile(kUdid, QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), before);
            QTemporaryDir killedCache, cache;
            const QString cachedDb = msgfixture::smsDbPath(QDir(killedCache.path()));
            QDir().mkpath(QFileInfo(cachedDb).path());
            ASSERT_TRUE(QFile::copy(
                QDir(backupFolder()).filePath(QString::fromLatin1(IOS6RestoreMessagesThread::kMessageDbFile)), cachedDb));
            const bool ended =
                killedcommit::runKilledAt(QStringLiteral("messages"), backupFolder(), killedCache.path(), step, hardLinks);

            // The phone receives a message; the next transfer backs it up into the same folder.
            setPhoneMessages(phone);
            if (w.anotherProgram) {
                ASSERT_EQ(tool->run({QStringLiteral("-u"), kUdid, QStringLiteral("backup"), root().absolutePath()}), 0);
                timed += killedcommit::giveCommitTimes(backupFolder());
            }
            transfer(cache.path(), chosenNow);
            if (HasFatalFailure())
                return;
            const QString restored =
                tool->restoredFolder(kUdid).absoluteFilePath(QStringLiteral("HomeDomain/Library/SMS/sms.db"));
            EXPECT_EQ(texts(restored), (QStringList{"received before", "received since", "chosen now"}));
            if (ended)
                break;
        }
        if (w.anotherProgram)
            EXPECT_GT(timed, 0) << "no file took the commit's size and time";
    }
}

}  // namespace
