/*
 * Tests the two call restorers, which merge chosen call records into the call database inside a
 * backup folder and rewrite that file's manifest entry: IOS8RestoreCallsThread for the call store,
 * and RestoreCallsThread for the older database, which also merges into an extracted copy. The
 * fixture builds a backup from SQL text through BackupFixture. It runs a worker through
 * workerrun::run and keeps the worker so that its restoredCount can be read afterwards. The tests
 * check key order, dropped duplicates, the store's write-ahead log, the messages for empty or
 * broken input, and that a cancel, an injected failure at any step or a kill leaves the backup as
 * it was.
 */
#include "ios/workers/IOS8RestoreCallsThread.h"
#include "ios/workers/RestoreCallsThread.h"

#include "KilledCommit.h"
#include "WorkerRun.h"
#include "ios/backup/mbdb.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "ios/backup/BackupTransaction.h"
#include "tests/ios/db/DeviceDbFixture.h"
#include "tests/shell/StallCancel.h"
#include "tools/ios/BackupFixture.h"
#include "tools/ios/SlowTrigger.h"

#include "TestHelpers.h"

#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using devicedbfixture::makeDb;
using devicedbfixture::snapshot;

// Z_MAX of CallRecord starts at 40, the highest device key. The first test expects the keys
// renumbered 1 to 6 in date order and Z_MAX set to 6. The device rows carry keys 40, 7, 12 and 13
// with dates 3000, 1000, 2000 and 2500, and unique id B appears twice.
const char kStoreSchema[] =
    "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER, "
    "ZCALLTYPE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, "
    "ZDATE TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
    "ZNAME VARCHAR, ZUNIQUE_ID VARCHAR);"
    "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
    "INSERT INTO Z_PRIMARYKEY VALUES (1, 'Attachment', 0, 0), (2, 'CallRecord', 0, 40);"
    // The device's calls out of date order, one of them twice.
    "INSERT INTO ZCALLRECORD (Z_PK, Z_ENT, ZDATE, ZADDRESS, ZUNIQUE_ID, ZNAME) VALUES "
    "(40, 2, 3000, '+1555003', 'C', 'kept'), (7, 2, 1000, '+1555001', 'A', 'kept'), "
    "(12, 2, 2000, '+1555002', 'B', 'kept'), (13, 2, 2500, '+1555002', 'B', 'again');";
// The single row's date 978308200 is what call() gives for appleSeconds 1000, and its flags 4
// match kind 4. The older-database test relies on this to count its first call as already present.
const char kOldSchema[] =
    "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, duration INTEGER, "
    "flags INTEGER, id INTEGER, name TEXT, country_code TEXT, network_code TEXT, read INTEGER, assisted INTEGER, "
    "face_time_data BLOB, originalAddress TEXT);"
    "CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));"
    "INSERT INTO call (address, date, duration, flags) VALUES ('+1555001', 978308200, 10, 4);";
// A call the device had in the store's write-ahead log only.
const char kLoggedCall[] =
    "INSERT INTO ZCALLRECORD (Z_PK, Z_ENT, ZDATE, ZADDRESS, ZUNIQUE_ID, ZNAME) VALUES (41, 2, 3500, '+1555004', 'D', "
    "'logged');";

// The date is stored as appleSeconds plus 978307200, so 1000 becomes 978308200. The store test
// reads ZDATE back as the appleSeconds given, for example 2000 gives ZDATE 2000. kind goes into
// flags, and the duration is always 30.
_CallRecord call(const QString& address, qint64 appleSeconds, int kind = 5) {
    _CallRecord c;
    c.address = address;
    c.date = QDateTime::fromSecsSinceEpoch(appleSeconds + 978307200);
    c.flags = kind;
    c.duration = 30;
    return c;
}

// Returns column 0 of every result row as text. The file is opened read-only, so checking it
// leaves it unchanged.
QStringList rows(const QString& db, const char* sql) {
    Sqlite3DB conn;
    conn.openThrow(db, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = conn.queryThrow(sql);
    QStringList out;
    while (c.moveNext())
        out << c.getText(0);
    return out;
}

class RestoreCalls : public ::testing::Test {
protected:
    // A backup holding the call store (or the older call database, also
    // extracted into the extraction folder).
    // loggedSql: the store's last change, left in its write-ahead log as the
    // device may have it at the time of the backup.
    void makeBackup(bool store, const char* loggedSql = nullptr) {
        // The scratch database is only a source of bytes. It and its companions are deleted before
        // the backup is written, so a second makeBackup in the same test starts fresh.
        const QString scratch = extraction.filePath(QStringLiteral("scratch.db"));
        makeDb(scratch, QString::fromLatin1(store ? kStoreSchema : kOldSchema));
        QByteArray bytes, log;
        {
            Sqlite3DB db;  // open, so that the log is not merged while it is read
            if (loggedSql) {
                db.openThrow(scratch, Sqlite3DB::ReadWrite);
                QString error;
                // WAL mode with autocheckpoint 0 keeps loggedSql in the -wal file only. The bytes
                // read from the main file therefore lack that change, as a device's file would.
                EXPECT_EQ(db.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; ") +
                                      QString::fromLatin1(loggedSql), error), 0) << error.toStdString();
                log = testutil::readFile(scratch + QStringLiteral("-wal"));
            }
            bytes = testutil::readFile(scratch);
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(scratch + QLatin1String(suffix));
        BackupFixture fx;
        if (store) {
            const QString path = QStringLiteral("Library/CallHistoryDB/CallHistory.storedata");
            fx.addFolder(QStringLiteral("HomeDomain"), QStringLiteral("Library/CallHistoryDB"));
            fx.addFile(QStringLiteral("HomeDomain"), path, bytes);
            // The -shm companion is added as 32768 zero bytes, and only when a log exists.
            if (!log.isEmpty()) {
                fx.addFile(QStringLiteral("HomeDomain"), path + QStringLiteral("-wal"), log);
                fx.addFile(QStringLiteral("HomeDomain"), path + QStringLiteral("-shm"), QByteArray(32768, '\0'));
            }
        } else {
            fx.addFolder(QStringLiteral("WirelessDomain"), QStringLiteral("Library/CallHistory"));
            fx.addFile(QStringLiteral("WirelessDomain"), QStringLiteral("Library/CallHistory/call_history.db"), bytes);
            // The older database also goes into the extraction folder under kCallDbFile, the
            // folder that transferOld hands to the worker.
            testutil::writeFile(extraction.filePath(QString::fromLatin1(IOSCallHistoryDb::kCallDbFile)), bytes);
        }
        fx.write(backup.path());
    }
    QString file(const char* name) const { return QDir(backup.path()).filePath(QString::fromLatin1(name)); }

    // When cancelFirst is set, the form is closed with done(0) before the worker is handed over,
    // so the run is cancelled before it starts. store8 keeps the worker after the run, and each
    // call replaces the previous one.
    workerrun::Outcome transfer8(const QList<_CallRecord>& calls, bool cancelFirst = false) {
        return workerrun::run([&](ProgressForm* form) {
            store8 = std::make_unique<IOS8RestoreCallsThread>(calls, QDir(backup.path()), form);
            if (cancelFirst)
                form->done(0);
            return store8.get();
        });
    }
    workerrun::Outcome transferOld(const QList<_CallRecord>& calls) {
        return workerrun::run([&](ProgressForm* form) {
            old = std::make_unique<RestoreCallsThread>(calls, QDir(extraction.path()), QDir(backup.path()), form);
            return old.get();
        });
    }
    // The manifest record of the file must carry the SHA-1 and size of the file as rewritten, not
    // as it was before the restore.
    void expectIndexNames(const char* name) {
        const MbdbRecord r = readMbdb(file("Manifest.mbdb")).value(QString::fromLatin1(name));
        EXPECT_EQ(r.dataHash.bytes, sha1OfFile(file(name)));
        EXPECT_EQ(r.size, quint64(QFileInfo(file(name)).size()));
    }

    QTemporaryDir backup, extraction;
    std::unique_ptr<IOS8RestoreCallsThread> store8;
    std::unique_ptr<RestoreCallsThread> old;
};

TEST_F(RestoreCalls, StoreTakesKeysOneToNInDateOrderAndASecondRunAddsNothing) {
    makeBackup(true);
    // The two calls at 500 are identical, so one of them is dropped. The call at 2000 ties with
    // device row B, and the device row takes the lower key.
    const QList<_CallRecord> calls = {call("+1555009", 2000), call("+1555008", 500), call("+1555008", 500)};
    const workerrun::Outcome r = transfer8(calls);
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(store8->restoredCount, 2);  // the second copy of a call is left out
    const char* name = IOSCallHistoryDb::kCallStoreFile;
    // The device's call first on the equal date; every call of the device
    // stays, its two rows of one unique id too.
    EXPECT_EQ(rows(file(name), "select Z_PK || ' ' || ZADDRESS || ' ' || cast(ZDATE as integer) from ZCALLRECORD "
                               "order by Z_PK"),
              (QStringList{"1 +1555008 500", "2 +1555001 1000", "3 +1555002 2000", "4 +1555009 2000",
                           "5 +1555002 2500", "6 +1555003 3000"}));
    // Device rows keep their own values after renumbering: A at key 2, B at 3, B "again" at 5 and
    // C at 6.
    EXPECT_EQ(rows(file(name), "select ZNAME from ZCALLRECORD where ZUNIQUE_ID in ('A','B','C') order by Z_PK"),
              (QStringList{"kept", "kept", "again", "kept"}));
    EXPECT_EQ(rows(file(name), "select Z_MAX from Z_PRIMARYKEY where Z_NAME='CallRecord'"), QStringList{"6"});
    expectIndexNames(name);

    // A chosen call of a unique id the device holds is left out.
    _CallRecord known = call("+1555002", 2100);
    known.unique_id = QStringLiteral("B");
    // After the first run every earlier call is present in the store. known shares unique id B
    // with a device row, so nothing is added.
    const workerrun::Outcome again = transfer8(calls + QList<_CallRecord>{known});
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(store8->restoredCount, 0);
    EXPECT_EQ(rows(file(name), "select count(*) from ZCALLRECORD"), QStringList{"6"});
    expectIndexNames(name);
}

TEST_F(RestoreCalls, StoreKeepsTheCallsOfItsLogAndLeavesTheOldLogOutOfTheIndex) {
    makeBackup(true, kLoggedCall);
    ASSERT_TRUE(transfer8({call("+1555009", 4000)}).succeeded);
    const char* name = IOSCallHistoryDb::kCallStoreFile;
    // Logged call D at 3500 must survive the rebuild, between C at 3000 and the new call at 4000.
    EXPECT_EQ(rows(file(name), "select ZADDRESS from ZCALLRECORD where ZDATE >= 3000 order by Z_PK"),
              (QStringList{"+1555003", "+1555004", "+1555009"}));
    // Restored beside the rebuilt store, the old log would overwrite its pages.
    const MbdbIndex index = readMbdb(file("Manifest.mbdb"));
    for (const char* companion : {"-wal", "-shm"})
        EXPECT_FALSE(index.contains(hashedFileName(
            QStringLiteral("HomeDomain"), QStringLiteral("Library/CallHistoryDB/CallHistory.storedata") + companion)))
            << companion;
    expectIndexNames(name);
}

TEST_F(RestoreCalls, OlderDatabaseMergesAndASecondRunAddsNothing) {
    makeBackup(false);
    // The first call matches kOldSchema's row by address, date 1000 (978308200 Unix) and flags 4.
    const QList<_CallRecord> calls = {call("+1555001", 1000, 4), call("+1555005", 1500)};  // the first is there
    const workerrun::Outcome r = transferOld(calls);
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(old->restoredCount, 1);
    const char* name = IOSCallHistoryDb::kCallDbFile;
    EXPECT_EQ(rows(file(name), "select address from call order by ROWID"), (QStringList{"+1555001", "+1555005"}));
    expectIndexNames(name);

    // The second run finds both calls in the merged file and adds none.
    ASSERT_TRUE(transferOld(calls).succeeded);
    EXPECT_EQ(old->restoredCount, 0);
    EXPECT_EQ(rows(file(name), "select count(*) from call"), QStringList{"2"});
}

// Covers four cases with the backup left unchanged: empty call lists for both workers, a cancel
// before the start, and a manifest that is missing.
TEST_F(RestoreCalls, EmptyListsCancelAndAMissingIndexChangeNothing) {
    for (bool store : {true, false}) {
        makeBackup(store);
        const auto before = snapshot(backup.path());
        const workerrun::Outcome empty = store ? transfer8({}) : transferOld({});
        ASSERT_EQ(empty.boxes.size(), 1);
        EXPECT_TRUE(empty.boxes[0].contains(QStringLiteral("IDS_NO_CALLS_TO_RESTORE")));
        EXPECT_EQ(snapshot(backup.path()), before);
    }
    const auto before = snapshot(backup.path());
    const workerrun::Outcome cancelled = transfer8({call("+1555009", 2000)}, true);
    EXPECT_FALSE(cancelled.succeeded);
    EXPECT_TRUE(cancelled.boxes.isEmpty());
    EXPECT_EQ(snapshot(backup.path()), before);

    // With no manifest, both workers report a message containing "can not find". The remaining
    // files stay as they were.
    QFile::remove(file("Manifest.mbdb"));
    const auto withoutIndex = snapshot(backup.path());
    for (bool store : {true, false}) {
        const workerrun::Outcome r = store ? transfer8({call("+1555009", 2000)}) : transferOld({call("+1555009", 2000)});
        ASSERT_EQ(r.boxes.size(), 1);
        EXPECT_TRUE(r.boxes[0].contains(QStringLiteral("can not find"))) << r.boxes[0].toStdString();
        EXPECT_EQ(snapshot(backup.path()), withoutIndex);
    }
}

// The device's call store carries a trigger that runs for many minutes
// inside the merge's first insert: Cancel interrupts it, the page waits for
// the worker with its event loop turning, and the backup stays as it was.
TEST_F(RestoreCalls, CancelInterruptsASlowTriggerOfTheDevicesStore) {
    const QByteArray trigger = slowTriggerSql(QStringLiteral("ZCALLRECORD")).toUtf8();
    makeBackup(true, trigger.constData());
    const auto before = snapshot(backup.path());
    ProgressForm form({});
    IOS8RestoreCallsThread worker({call("+1555009", 2000)}, QDir(backup.path()), &form);
    // The first call's progress comes just before its insert, and so the trigger.
    const auto merging = [&] { return form.findChild<QProgressBar*>()->value() > 0; };
    const stallcancel::Outcome out = stallcancel::cancelWhenStalled(form, worker, merging);
    EXPECT_TRUE(out.cancelPressed);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.boxes.isEmpty()) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(snapshot(backup.path()), before);
}

// The first pass records the name of each step of a successful run. Each later pass restores the
// original files and throws at exactly one step, k.
TEST_F(RestoreCalls, AFailureAtAnyStepLeavesTheBackupAsItWas) {
    makeBackup(true);
    const QString original = extraction.filePath(QStringLiteral("original"));
    QDir().mkpath(original);
    for (const QString& name : QDir(backup.path()).entryList(QDir::Files))
        QFile::copy(QDir(backup.path()).filePath(name), QDir(original).filePath(name));
    const auto before = snapshot(backup.path());
    QStringList steps;
    BackupTransaction::setFaultHook([&steps](const QString& step) { steps << step; });
    ASSERT_TRUE(transfer8({call("+1555009", 2000)}).succeeded);
    ASSERT_EQ(steps.size(), 9);  // stage store and index, try links, journal, keep and replace each, finish
    for (qsizetype k = 0; k < steps.size(); ++k) {
        // The backup is rebuilt from the copied originals because the recording run and each
        // failed run start from the state before the restore.
        QDir(backup.path()).removeRecursively();
        QDir().mkpath(backup.path());
        for (const QString& name : QDir(original).entryList(QDir::Files))
            QFile::copy(QDir(original).filePath(name), QDir(backup.path()).filePath(name));
        qsizetype seen = 0;
        // seen counts the hook calls, so the throw happens at the k-th step reached.
        BackupTransaction::setFaultHook([&seen, k](const QString& step) {
            if (seen++ == k)
                throw std::runtime_error("injected at " + step.toStdString());
        });
        EXPECT_FALSE(transfer8({call("+1555009", 2000)}).succeeded);
        EXPECT_EQ(snapshot(backup.path()), before) << "failure at " << steps[k].toStdString();
    }
    // The hook is cleared so that later tests run without it.
    BackupTransaction::setFaultHook({});
}

TEST_F(RestoreCalls, AKillAtAnyStepOfTheChangeLeavesTheOldBackup) {
    for (bool store : {true, false}) {
        SCOPED_TRACE(store ? "call store with its log" : "older call database");
        makeBackup(store, store ? kLoggedCall : nullptr);
        QTemporaryDir original;
        killedcommit::copyFiles(backup.path(), original.path());
        const QString db = extraction.filePath(QString::fromLatin1(IOSCallHistoryDb::kCallDbFile));
        // The older run changes the extracted copy, so its bytes are saved and written back before
        // every kill attempt, together with the backup files.
        const QByteArray extracted = store ? QByteArray() : testutil::readFile(db);
        killedcommit::expectEveryKillLeavesTheOldBackup(
            QString::fromLatin1(store ? "store" : "old"), backup.path(), extraction.path(), [&] {
                killedcommit::copyFiles(original.path(), backup.path());
                if (!store)
                    testutil::writeFile(db, extracted);  // the run merges into the extracted copy
            });
    }
}

}  // namespace
