/*
 * Drives the message restore worker against a fixture backup and checks the result on disk. The
 * fixture builds a device conversation with one Builder, writes it into the cache with
 * ExportMessagesDb and packs that database into a backup with BackupFixture; makeBackup has to run
 * before transfer, because transfer only reads what is already there. Each test picks messages
 * from a second Builder and runs the worker through workerrun::run. It then reads the backup's
 * database and Manifest.mbdb back with plain queries. snapshot compares whole backup folders byte
 * for byte, so the failure, cancel and lock cases can prove the backup is untouched, and
 * workCopies proves no scratch file is left in the cache.
 */
#include "ios/workers/IOS6RestoreMessagesThread.h"

#include "KilledCommit.h"
#include "WorkerRun.h"
#include "export/ExportMessagesDb.h"
#include "ios/backup/mbdb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/backup/BackupTransaction.h"
#include "tests/ios/messages/MsgFixture.h"
#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using msgfixture::Builder;
const QString kHome = QStringLiteral("HomeDomain");
const QString kMedia = QStringLiteral("MediaDomain");
// The name under which the merged message database sits in the backup folder; backupDb and every
// manifest lookup key on it.
const QString kDbName = QString::fromLatin1(IOS6RestoreMessagesThread::kMessageDbFile);

// Every file of a folder tree with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // Keys are paths relative to folder, so two snapshots compare equal only when every name and
    // byte matches; hidden and system files are included so none escapes the comparison.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), testutil::readFile(path));
    }
    return files;
}

// Opens db read-only and returns the first column of each row as text, in the query's row order;
// tests use it both for lists of values and for single count(*) results such as {"5"}.
QStringList column(const QString& db, const QString& sql) {
    Sqlite3DB conn;
    conn.openThrow(db, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = conn.queryThrow(sql);
    QStringList values;
    while (c.moveNext())
        values << c.getText(0);
    return values;
}

class RestoreMessages : public ::testing::Test {
protected:
    RestoreMessages() {
        // The device: one conversation of two messages, the second with an attachment.
        _MsgHandle* ann = device.handle(QStringLiteral("+15550001"));
        _MsgChat* chat = device.chat(QStringLiteral("SMS;-;+15550001"), {ann});
        // dev1 is dated 1000 and dev2 3000, and the merge tests place chosen messages before,
        // between, on and after these dates.
        dev1 = device.message(chat, ann, 1000, QStringLiteral("device one"));
        dev2 = device.message(chat, nullptr, 3000, QStringLiteral("device two"), true);
        device.attach(dev2, QStringLiteral("~/Library/SMS/Attachments/aa/dev.jpg"));

        // Chosen messages from another database, one with a file below its "file-relay".
        bob = chosen.handle(QStringLiteral("+15550002"));
        bobChat = chosen.chat(QStringLiteral("SMS;-;+15550002"), {bob});
        bobChat->rowid = 7;
        // The picture sits under the relay's file-relay tree at the device path the tests attach
        // it with, so the worker can find it there and copy it into MediaDomain.
        pic = relay.filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments/bb/pic.jpg"));
        QDir().mkpath(QFileInfo(pic).path());
        testutil::writeFile(pic, "JPEG bytes");
    }

    // Writes the device's database into the cache and a backup holding it.
    void makeBackup(const std::function<void(Sqlite3DB&)>& alter = {}) {
        // alter runs on the cache's database after the export and before it is copied into the
        // backup, so a test can change the device's schema or content; it may also fill deviceLog,
        // which is read only after alter returns.
        ExportMessagesDb writer(cache.path(), QString());
        writer.begin();
        for (_MsgMessage* m : device.all())
            writer.write(*m);
        writer.end();
        if (alter) {
            Sqlite3DB db;
            db.openThrow(msgfixture::smsDbPath(cache.path()), Sqlite3DB::ReadWrite);
            alter(db);
        }
        BackupFixture fx;
        fx.addFolder(kHome, QStringLiteral("Library"));
        fx.addFolder(kHome, QStringLiteral("Library/SMS"));
        fx.addFile(kHome, QStringLiteral("Library/SMS/sms.db"), testutil::readFile(msgfixture::smsDbPath(cache.path())));
        // The log and a zero-filled shared-memory file go into the backup only when a test
        // captured a log, as a device in write-ahead mode would leave them.
        if (!deviceLog.isEmpty()) {
            fx.addFile(kHome, QStringLiteral("Library/SMS/sms.db-wal"), deviceLog);
            fx.addFile(kHome, QStringLiteral("Library/SMS/sms.db-shm"), QByteArray(32768, '\0'));
        }
        fx.addFolder(kMedia, QStringLiteral("Library"));
        fx.write(backup.path());
    }

    workerrun::Outcome transfer(const QList<_MsgMessage*>& messages, bool cancelFirst = false) {
        // Each call replaces chosenList, cachedDb and thread, so a test can run several transfers
        // in a row and read thread's counters after the latest one.
        chosenList = messages;
        cachedDb = std::make_unique<IOS6MessageDb>(QDir(cache.path()), QString(), false);
        // The factory runs inside workerrun::run with the progress form; closing the form with
        // done(0) before the thread is handed back cancels the run before any work, which the
        // tests see as no success and no message box.
        return workerrun::run([&](ProgressForm* form) {
            thread = std::make_unique<IOS6RestoreMessagesThread>(QString(), &chosenList, cachedDb.get(),
                                                                 QDir(backup.path()), form);
            if (cancelFirst)
                form->done(0);
            return thread.get();
        });
    }

    QString backupDb() const { return QDir(backup.path()).filePath(kDbName); }
    // Files beside the cache's database other than the database itself.
    QStringList workCopies() const {
        QDir sms(QFileInfo(msgfixture::smsDbPath(cache.path())).path());
        QStringList names = sms.entryList(QDir::Files);
        names.removeAll(QStringLiteral("sms.db"));
        return names;
    }

    QTemporaryDir cache, backup, relay;
    Builder device, chosen;
    _MsgMessage *dev1 = nullptr, *dev2 = nullptr;
    _MsgHandle* bob = nullptr;
    _MsgChat* bobChat = nullptr;
    QString pic;
    QByteArray deviceLog;  // the database's write-ahead log as the backup holds it
    QList<_MsgMessage*> chosenList;
    // The worker gets raw pointers to chosenList and cachedDb, so both are fixture members that
    // outlive the thread.
    std::unique_ptr<IOS6MessageDb> cachedDb;
    std::unique_ptr<IOS6RestoreMessagesThread> thread;
};

TEST_F(RestoreMessages, MergesBothInOneOrderAndReplacesTheBackupsDatabase) {
    makeBackup();
    _MsgMessage* early = chosen.message(bobChat, bob, 500, QStringLiteral("chosen early"));
    _MsgMessage* tie = chosen.message(bobChat, nullptr, 1000, QStringLiteral("same date as device one"), true);
    _MsgMessage* late = chosen.message(bobChat, bob, 4000, QStringLiteral("with a picture"));
    chosen.attach(late, QStringLiteral("/var/mobile/Library/SMS/Attachments/bb/pic.jpg"), pic);
    const QMap<QString, QByteArray> before = snapshot(backup.path());
    const MbdbIndex oldIndex = readMbdb(QDir(backup.path()).filePath(QStringLiteral("Manifest.mbdb")));

    // The messages are passed out of date order, so the expected row order proves the worker sorts
    // them itself instead of keeping the caller's order.
    const workerrun::Outcome r = transfer({late, tie, early});
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(thread->restoredCount, 3);
    EXPECT_EQ(thread->addedCount, 3);
    EXPECT_EQ(thread->unknownChatCount, 0);

    // New row ids in merged time order; the device's message first on the tie.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select guid from message order by ROWID")),
              (QStringList{early->guid, dev1->guid, tie->guid, dev2->guid, late->guid}));
    // The device's joins follow its messages to their new rows.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select m.guid from message m join message_attachment_join j on "
                                                "j.message_id=m.ROWID order by m.ROWID")),
              (QStringList{dev2->guid, late->guid}));
    // Five joins are dev1 and dev2 with the device's chat plus the three chosen messages with
    // bobChat; two chats because bobChat is added beside the device's.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select count(*) from chat_message_join")), QStringList{"5"});
    EXPECT_EQ(column(backupDb(), QStringLiteral("select count(*) from chat")), QStringList{"2"});

    // The manifest names the new content with its hash, times and size.
    const MbdbIndex index = readMbdb(QDir(backup.path()).filePath(QStringLiteral("Manifest.mbdb")));
    const MbdbRecord& db = index.value(kDbName);
    const QFileInfo dbFile(backupDb());
    // The record has to describe the new file, so its SHA-1, size and modification time match the
    // file on disk, while inode and mode carry over from the old record.
    EXPECT_EQ(db.dataHash.bytes, sha1OfFile(backupDb()));
    EXPECT_EQ(db.size, quint64(dbFile.size()));
    EXPECT_EQ(db.mtime, quint32(dbFile.lastModified().toSecsSinceEpoch()));
    EXPECT_EQ(db.inodeLow, oldIndex.value(kDbName).inodeLow);
    EXPECT_EQ(db.mode, oldIndex.value(kDbName).mode);

    // The picture joins the backup with its folders.
    const QString picName = hashedFileName(kMedia, QStringLiteral("Library/SMS/Attachments/bb/pic.jpg"));
    EXPECT_EQ(testutil::readFile(QDir(backup.path()).filePath(picName)), QByteArray("JPEG bytes"));
    ASSERT_TRUE(index.contains(picName));
    EXPECT_EQ(index.value(picName).dataHash.bytes, sha1OfFile(pic));
    // Every parent folder of the picture below Library gets its own folder record in MediaDomain;
    // Library itself was already added by makeBackup.
    for (const char* folder : {"Library/SMS", "Library/SMS/Attachments", "Library/SMS/Attachments/bb"})
        EXPECT_TRUE(index.value(hashedFileName(kMedia, QString::fromLatin1(folder))).isFolder()) << folder;

    // The previous database and index stay beside under "-<seconds>" names.
    const QMap<QString, QByteArray> after = snapshot(backup.path());
    int kept = 0;
    // Kept copies are matched by content against the earlier snapshot, so the seconds in their
    // names do not matter; exactly two are expected, the old database and the old manifest.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.key().startsWith(kDbName + QLatin1Char('-')) || it.key().startsWith(QStringLiteral("Manifest.mbdb-"))) {
            EXPECT_TRUE(before.values().contains(it.value()));
            ++kept;
        }
    EXPECT_EQ(kept, 2);
    // The merge's scratch copies beside the cache's sms.db must be gone after a success as well.
    EXPECT_TRUE(workCopies().isEmpty());
}

TEST_F(RestoreMessages, OneRowPerGuidAndEventsTheDeviceCannotKeep) {
    // With no item_type column the device's schema cannot store the event message, so the worker
    // counts it as unsupported instead of writing it.
    makeBackup([](Sqlite3DB& db) { db.executeThrow("alter table message drop column item_type"); });
    _MsgMessage* same = chosen.message(bobChat, bob, 900, QStringLiteral("also on the device"));
    // Sharing dev1's guid makes the two one message; at date 900 the chosen copy sorts before dev1
    // and takes the row.
    same->guid = dev1->guid;
    _MsgMessage* event = chosen.message(bobChat, nullptr, 950, QString());
    event->item_type = 2;

    const workerrun::Outcome r = transfer({same, event});
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(thread->restoredCount, 1);
    EXPECT_EQ(thread->addedCount, 0) << "the device had it already";
    EXPECT_EQ(thread->unknownChatCount, 0);
    EXPECT_EQ(thread->unsupportedCount, 1);
    // The chosen copy came first and was written; the device's row only added its chat join.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select text from message order by ROWID")),
              (QStringList{QStringLiteral("also on the device"), dev2->text}));
    // Two joins on row 1 mean that one row serves both bobChat and the device's conversation.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select count(*) from chat_message_join where message_id=1")),
              QStringList{"2"});
}

TEST_F(RestoreMessages, TheReplacedDatabaseLeavesItsOldLogOutOfTheIndex) {
    // The device's database in log mode, its last change still in the log.
    makeBackup([this](Sqlite3DB& db) {
        QString error;
        // wal_autocheckpoint=0 stops SQLite from moving the log into the main file on its own, so
        // the update stays in the -wal file.
        ASSERT_EQ(db.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"), error), 0) << error.toStdString();
        db.executeThrow(Sqlite3Sql("update message set text='edited on the device' where guid=?").addTextParam(dev1->guid));
        // Read while the connection is still open, before closing it can checkpoint and remove the
        // log.
        deviceLog = testutil::readFile(msgfixture::smsDbPath(cache.path()) + QStringLiteral("-wal"));
    });
    // A captured log is what makes makeBackup put the -wal and -shm entries into the backup, so
    // the test below has companions to drop.
    ASSERT_FALSE(deviceLog.isEmpty());
    _MsgMessage* m = chosen.message(bobChat, bob, 4000, QStringLiteral("hello"));

    const workerrun::Outcome r = transfer({m});
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(column(backupDb(), QStringLiteral("select text from message order by ROWID")),
              (QStringList{QStringLiteral("edited on the device"), dev2->text, m->text}));
    // Restored beside the new database, the old log would overwrite its pages.
    const MbdbIndex index = readMbdb(QDir(backup.path()).filePath(QStringLiteral("Manifest.mbdb")));
    for (const char* companion : {"Library/SMS/sms.db-wal", "Library/SMS/sms.db-shm"})
        EXPECT_FALSE(index.contains(hashedFileName(kHome, QString::fromLatin1(companion)))) << companion;
    EXPECT_TRUE(index.contains(kDbName));
}

TEST_F(RestoreMessages, TheDevicesTriggersStayOutOfTheMergeAndGoBackAsTheyWere) {
    // Ordering by rowid makes the comparison check the order the triggers were created in as well
    // as their text.
    const char* triggers = "select name || ' ' || tbl_name || ' ' || sql from sqlite_master where type='trigger' "
                           "order by rowid";
    QStringList device;
    makeBackup([&](Sqlite3DB& db) {
        // Triggers of the device's own, each of which would spoil or stop the
        // merge if it ran there, and one of the schema's names with other text.
        for (const char* sql :
             {"CREATE TRIGGER foreign_edit AFTER INSERT ON message BEGIN UPDATE message SET text='hijacked' "
              "WHERE ROWID=new.ROWID; END",
              "create trigger if not exists main.foreign_abort before insert on chat for each row "
              "begin select raise(abort, 'foreign trigger'); end",
              "CREATE TRIGGER after_delete_on_attachment AFTER DELETE ON attachment BEGIN "
              "SELECT function_the_program_lacks(old.filename); END",
              "CREATE TRIGGER \"odd \"\"quoted\"\" [name]\" AFTER UPDATE OF text ON [message] "
              "WHEN new.text = 'it''s' -- a comment\n BEGIN UPDATE message SET is_read=1 WHERE ROWID=new.ROWID; END",
              "CREATE VIEW recent AS SELECT ROWID, text FROM message",
              "CREATE TRIGGER `recent delete` INSTEAD OF DELETE ON recent BEGIN DELETE FROM message "
              "WHERE ROWID=old.ROWID; END",
              "DROP TRIGGER set_message_has_attachments",
              "CREATE TRIGGER set_message_has_attachments AFTER INSERT ON message_attachment_join BEGIN "
              "UPDATE message SET text='changed'; END"})
            db.executeThrow(Sqlite3Sql(sql));
        Sqlite3Cursor c = db.queryThrow(Sqlite3Sql(triggers));
        while (c.moveNext())
            device << c.getText(0);
    });
    ASSERT_EQ(device.size(), 11);  // the schema's six and the device's five
    _MsgMessage* late = chosen.message(bobChat, bob, 4000, QStringLiteral("with a picture"));
    chosen.attach(late, QStringLiteral("/var/mobile/Library/SMS/Attachments/bb/pic.jpg"), pic);

    const workerrun::Outcome r = transfer({late});
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    // The backup's database ends with the same triggers, in the same order and with the same text
    // as the device had, including the odd quoting and the replaced schema trigger.
    EXPECT_EQ(column(backupDb(), QString::fromLatin1(triggers)), device);
    // The merge ran under the schema's own triggers only.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select text from message order by ROWID")),
              (QStringList{dev1->text, dev2->text, late->text}));
    // No text shows foreign_edit's or the replaced trigger's change, and cache_has_attachments is
    // 1 only for dev2 and late, the two messages with files.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select cache_has_attachments from message order by ROWID")),
              (QStringList{"0", "1", "1"}));
}

TEST_F(RestoreMessages, UnknownChatsAreCountedAndAloneChangeNothing) {
    makeBackup();
    _MsgChat* placeholder = chosen.chat(QStringLiteral("unknown"), {bob});
    // The test expects this rowid to count as an unknown chat and the one just above it as a known
    // chat, as the second transfer's counts show.
    placeholder->rowid = -2047483647;
    _MsgChat* lowestKnown = chosen.chat(QStringLiteral("SMS;-;+15550003"), {bob});
    lowestKnown->rowid = -2047483646;
    _MsgMessage* noChat = chosen.message(nullptr, bob, 10, QStringLiteral("no chat"));
    _MsgMessage* unknown = chosen.message(placeholder, bob, 20, QStringLiteral("placeholder chat"));
    _MsgMessage* known = chosen.message(lowestKnown, bob, 30, QStringLiteral("known"));
    const QMap<QString, QByteArray> before = snapshot(backup.path());

    // No chat and the placeholder chat leave nothing to restore, so the run fails with one box and
    // both the backup and the cache stay as they were.
    workerrun::Outcome r = transfer({noChat, unknown});
    EXPECT_FALSE(r.succeeded);
    ASSERT_EQ(r.boxes.size(), 1);
    EXPECT_TRUE(r.boxes[0].contains(QStringLiteral("IDS_NO_VALID_MESSAGE_RESTORE_TO_IOS_2_UNKNOWN_CHAT_MSG")));
    EXPECT_EQ(snapshot(backup.path()), before);
    EXPECT_TRUE(workCopies().isEmpty());

    // One message in a known chat is enough for success; the other two are still skipped and
    // counted.
    r = transfer({noChat, unknown, known});
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(thread->unknownChatCount, 2);
    EXPECT_EQ(thread->restoredCount, 1);
}

TEST_F(RestoreMessages, AFailureAtAnyStepLeavesTheBackupAsItWas) {
    makeBackup();
    _MsgMessage* late = chosen.message(bobChat, bob, 4000, QStringLiteral("with a picture"));
    chosen.attach(late, QStringLiteral("/var/mobile/Library/SMS/Attachments/bb/pic.jpg"), pic);
    // Only the backup's top-level files are copied aside, and each fault case rebuilds the backup
    // from them.
    const QString original = backup.path() + QStringLiteral("-original");
    ASSERT_TRUE(QDir().mkpath(original));
    for (const QString& name : QDir(backup.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(backup.path()).filePath(name), QDir(original).filePath(name)));
    const QMap<QString, QByteArray> before = snapshot(backup.path());

    // The steps of a whole run, then a run that fails at each of them.
    QStringList steps;
    // The first hook only records the name of each step a whole run passes, giving the list of
    // places to fail at.
    BackupTransaction::setFaultHook([&steps](const QString& step) { steps << step; });
    ASSERT_TRUE(transfer({late}).succeeded);
    ASSERT_GE(steps.size(), 6);  // stage database, picture, index; keep and replace the database and index; add picture

    for (qsizetype k = 0; k < steps.size(); ++k) {
        QDir(backup.path()).removeRecursively();
        QDir().mkpath(backup.path());
        for (const QString& name : QDir(original).entryList(QDir::Files))
            QFile::copy(QDir(original).filePath(name), QDir(backup.path()).filePath(name));
        qsizetype seen = 0;
        // seen counts hook calls during the run, so the k-th step throws and every earlier step
        // passes; each failure has to leave one box, the original bytes and no work copies.
        BackupTransaction::setFaultHook([&seen, k](const QString& step) {
            if (seen++ == k)
                throw std::runtime_error("injected at " + step.toStdString());
        });
        const workerrun::Outcome r = transfer({late});
        EXPECT_FALSE(r.succeeded) << steps[k].toStdString();
        EXPECT_EQ(r.boxes.size(), 1);
        EXPECT_EQ(snapshot(backup.path()), before) << "failure at " << steps[k].toStdString();
        EXPECT_TRUE(workCopies().isEmpty());
    }
    // The hook is set through the class, so it is reset here to keep later tests free of injected
    // faults.
    BackupTransaction::setFaultHook({});
    QDir(original).removeRecursively();
}

TEST_F(RestoreMessages, AKillAtAnyStepOfTheChangeLeavesTheOldBackup) {
    makeBackup();
    QTemporaryDir original;
    killedcommit::copyFiles(backup.path(), original.path());
    // The callback copies the saved files back into the backup, so each kill the helper tries
    // starts from the same backup.
    killedcommit::expectEveryKillLeavesTheOldBackup(QStringLiteral("messages"), backup.path(), cache.path(),
                                                    [&] { killedcommit::copyFiles(original.path(), backup.path()); });
}

TEST_F(RestoreMessages, MissingIndexAndCancelChangeNothingAndRemoveTheWorkCopies) {
    makeBackup();
    _MsgMessage* m = chosen.message(bobChat, bob, 4000, QStringLiteral("hello"));
    const QMap<QString, QByteArray> before = snapshot(backup.path());

    const workerrun::Outcome cancelled = transfer({m}, true);
    EXPECT_FALSE(cancelled.succeeded);
    EXPECT_TRUE(cancelled.boxes.isEmpty());
    EXPECT_EQ(snapshot(backup.path()), before);
    EXPECT_TRUE(workCopies().isEmpty());

    // Work copies that killed runs left are gone after the next run.
    const QString sms = msgfixture::smsDbPath(cache.path());
    // These names have the shape of work copies that killed runs leave beside sms.db: digits
    // appended, with an optional -journal or -wal; the .keep file has another shape and must
    // survive the sweep.
    for (const char* name : {"1700000000", "1700000000-journal", "1700000001-wal"})
        testutil::writeFile(sms + QLatin1String(name), "messages of a killed run");
    testutil::writeFile(sms + QStringLiteral(".keep"), "not a work copy");
    // Even a cancelled run sweeps the leftover work copies.
    transfer({m}, true);
    EXPECT_EQ(workCopies(), QStringList{QStringLiteral("sms.db.keep")});
    QFile::remove(sms + QStringLiteral(".keep"));

    const QString manifest = QDir(backup.path()).filePath(QStringLiteral("Manifest.mbdb"));
    QFile::remove(manifest);
    const workerrun::Outcome missing = transfer({m});
    ASSERT_EQ(missing.boxes.size(), 1);
    // The error names the missing manifest by its full path.
    EXPECT_TRUE(missing.boxes[0].contains(QStringLiteral("can not find %1.").arg(manifest)));
    EXPECT_TRUE(workCopies().isEmpty());
}

// A run killed at any moment leaves nothing beside the cache's database that
// the next run does not sweep, also where the volume has no unnamed files
// (FAT, exFAT) and Qt names its temporary files itself.
TEST_F(RestoreMessages, EveryNameARunMakesBesideTheCacheIsSweptByTheNext) {
    makeBackup();
    const QString sms = QFileInfo(msgfixture::smsDbPath(cache.path())).path();
    // Records every name created in or moved into the cache's SMS folder while a run is killed
    // partway, including temporary names Qt picks itself.
    killedcommit::FolderEvents created(sms, IN_CREATE | IN_MOVED_TO);
    ASSERT_TRUE(killedcommit::runKilledAt(QStringLiteral("messages"), backup.path(), cache.path(), 1000, false));
    _MsgMessage* m = chosen.message(bobChat, bob, 4000, QStringLiteral("hello"));
    // Each recorded name is checked against what a following cancelled run sweeps.
    killedcommit::expectEveryPassingNameIsSwept(sms, created.names(), [&] { transfer({m}, true); });
}

// A second merge into a backup that another run is changing leaves it alone
// and says so, not which file it could not write.
TEST_F(RestoreMessages, ABackupAnotherRunChangesIsLeftAloneUntilThatRunEnds) {
    makeBackup();
    _MsgMessage* m = chosen.message(bobChat, bob, 4000, QStringLiteral("hello"));
    {
        // Holding a BackupTransaction for this scope marks the backup as being changed; the
        // transfer inside has to fail with the lock message and touch nothing, and the one after
        // the scope ends has to succeed.
        const BackupTransaction other{QDir(backup.path())};
        const QMap<QString, QByteArray> before = snapshot(backup.path());
        const workerrun::Outcome r = transfer({m});
        EXPECT_FALSE(r.succeeded);
        ASSERT_EQ(r.boxes.size(), 1);
        EXPECT_TRUE(r.boxes[0].contains(
            QStringLiteral("Another run is changing this backup. Try again when it has ended.")))
            << r.boxes[0].toStdString();
        EXPECT_EQ(snapshot(backup.path()), before);
        EXPECT_TRUE(workCopies().isEmpty());
    }
    EXPECT_TRUE(transfer({m}).succeeded);
}

TEST_F(RestoreMessages, AttachmentFilesThatMustNotEnterTheBackup) {
    makeBackup();
    const QString outside = relay.filePath(QStringLiteral("elsewhere/Library/x.jpg"));
    QDir().mkpath(QFileInfo(outside).path());
    testutil::writeFile(outside, "not below file-relay");
    const QString link = relay.filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments/bb/link.jpg"));
    // A symlink inside file-relay that leads to the file outside it.
    ASSERT_TRUE(QFile::link(outside, link));
    _MsgMessage* m = chosen.message(bobChat, bob, 4000, QStringLiteral("files"));
    chosen.attach(m, QStringLiteral("/var/mobile/Library/SMS/../../../etc/x.jpg"), pic);        // ".." part
    chosen.attach(m, QStringLiteral("/var/mobile/Media/no-library.jpg"), pic);                 // no "Library/"
    chosen.attach(m, QStringLiteral("/var/mobile/Library/SMS/Attachments/bb/gone.jpg"),
                  relay.filePath(QStringLiteral("file-relay/gone.jpg")));                       // no local file
    chosen.attach(m, QStringLiteral("/var/mobile/Library/SMS/Attachments/cc/o.jpg"), outside);  // not below file-relay
    chosen.attach(m, QStringLiteral("/var/mobile/Library/SMS/Attachments/cc/l.jpg"), link);     // leads out of it
    const QStringList filesBefore = QDir(backup.path()).entryList(QDir::Files);

    const workerrun::Outcome r = transfer({m});
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    // All five attachments keep their rows beside dev2's one, although none of their files enters
    // the backup.
    EXPECT_EQ(column(backupDb(), QStringLiteral("select count(*) from attachment")), QStringList{"6"});  // 1 + 5
    const QStringList filesAfter = QDir(backup.path()).entryList(QDir::Files);
    // The only new files are the kept previous database and manifest; no attachment file was
    // copied.
    EXPECT_EQ(filesAfter.size(), filesBefore.size() + 2);  // only the two previous versions
}

}  // namespace
