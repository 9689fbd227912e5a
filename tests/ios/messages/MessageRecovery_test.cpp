// Salvage of deleted messages from both database generations into the
// recycle database, on files where SQLite left the deleted rows in place.
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgStore.h"
#include "ios/messages/IOS5MessageDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/messages/RecoveryProgress.h"
#include "ios/messages/Sqlite3File.h"
#include "Ios5Fixture.h"
#include "MsgFixture.h"

#include "TestHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using msgfixture::scalar;

namespace {

// 512-byte pages hold few cells each, so a couple of hundred rows spread over many leaves and a
// range delete frees whole pages. With secure_delete off, deleted bytes are not zeroed; with
// auto_vacuum none, freed pages stay in the file as freelist pages; the rollback journal leaves
// every committed change in the main file.
const char kKeepDeleted[] =
    "PRAGMA page_size=512;PRAGMA secure_delete=OFF;PRAGMA auto_vacuum=NONE;PRAGMA journal_mode=DELETE;";

// Records every percent; cancels once cancelAfter reports were made.
class FakeProgress : public RecoveryProgress {
public:
    explicit FakeProgress(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}
    // Turns true once at least cancelAfter reports have arrived. With cancelAfter 2 it is true
    // right after the second report, and with the default of -1 it is never true.
    bool cancelled() const override { return cancelAfter_ >= 0 && percents.size() >= cancelAfter_; }
    void reportProgress(int percent) override { percents.append(percent); }
    QList<int> percents;

private:
    int cancelAfter_;
};

// Opens the recycle database read-only and collects the text of each message row. Because the
// result is a set, duplicate texts collapse, so callers compare which texts came back, not how
// many rows.
QSet<QString> recycledTexts(const QString& path) {
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadOnly);
    QSet<QString> out;
    Sqlite3Cursor c = db.queryThrow("select text from message");
    while (c.moveNext())
        out.insert(c.getText(0));
    return out;
}

class RecoveryTest : public ::testing::Test {
protected:
    // The texts whose bytes the database file still holds: the rebalancing
    // of a delete reuses some freed pages, and what was on them is gone.
    QSet<QString> stillInFile(const QStringList& texts) const {
        // The raw file bytes, searched below for each text's UTF-8 form.
        const QByteArray bytes = testutil::readFile(dbPath());
        QSet<QString> out;
        for (const QString& t : texts)
            if (bytes.contains(t.toUtf8()))
                out.insert(t);
        // For the 114 texts of the older fixture this needs at least 86 found (114 * 3 / 4 = 85).
        // It is an EXPECT, so the test still goes on with whatever was found.
        EXPECT_GT(out.size(), texts.size() * 3 / 4) << "the fixture keeps most deleted rows";
        return out;
    }

    QDir folder() const { return QDir(dir.path()); }
    QString dbPath() const { return msgfixture::smsDbPath(folder()); }
    // Where the tests expect the salvage's output, beside the device tree in the same temp dir.
    QString recyclePath() const { return folder().absoluteFilePath(QStringLiteral("recycle.db")); }

    QTemporaryDir dir;
};

// ---------------------------------------------------------------- older layout

class IOS5RecoveryTest : public RecoveryTest {
protected:
    // 200 SMS rows "sms NNN" over small pages; rows 40 to 140 go whole pages
    // at a time onto the freelist, every 7th of the rest stays as free space.
    QSet<QString> makeDeleted() {
        ios5fixture::Db db(dbPath(), kKeepDeleted);
        // One transaction for all 200 inserts.
        db.run("BEGIN");
        // Addresses cycle through five numbers by i % 5, padded to four digits, so row 61 gets
        // +447700900001; dates are 1000 + i since 2001; odd rows get flags 2 and even rows flags
        // 3.
        for (int i = 1; i <= 200; ++i)
            db.sms(1, QStringLiteral("+44770090%1").arg(i % 5, 4, 10, QLatin1Char('0')), 1000 + i,
                   QStringLiteral("sms %1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? 2 : 3);
        db.group(200, 1);
        db.run("COMMIT");
        // Rows 40 to 140 are consecutive, so they empty whole pages. Every 7th row outside that
        // range leaves a freed cell on a leaf that stays live. The bound below 200 matches the
        // loop that follows.
        db.run("DELETE FROM message WHERE ROWID BETWEEN 40 AND 140 OR (ROWID % 7 = 0 AND ROWID < 200)");
        QStringList deleted;
        // The same set as the delete: 101 rows from 40 to 140 plus 13 multiples of 7 outside it,
        // 114 in all.
        for (int i = 1; i < 200; ++i)
            if ((i >= 40 && i <= 140) || i % 7 == 0)
                deleted << QStringLiteral("sms %1").arg(i, 3, 10, QLatin1Char('0'));
        return stillInFile(deleted);
    }
};

TEST_F(IOS5RecoveryTest, SalvagesFreedPagesAndFreeSpace) {
    const QSet<QString> deleted = makeDeleted();
    {
        // The file is closed at the end of this scope, before the salvage opens it. A first trunk
        // of 0 would mean the freelist is empty, and then the freed-page path would go untested.
        Sqlite3File f(dbPath());
        f.open();
        ASSERT_GT(f.firstTrunkPage(), 0) << "the fixture frees whole pages";
    }
    // Kept to check at the end that the salvage did not write to the device database.
    const QByteArray before = testutil::readFile(dbPath());
    IOS5MessageDb db(folder(), QString());
    db.recoverDeletedMessages(nullptr);
    const QSet<QString> recycled = recycledTexts(recyclePath());
    // Every deleted row comes back but the one or two whose record header a
    // freelist trunk overwrote; what else comes back is a stale copy of a
    // live row that a page rebalance left behind, never garbled text.
    EXPECT_LE((deleted - recycled).size(), 2) << (deleted - recycled).values().join(QLatin1Char(' ')).toStdString();
    // Any text beyond the deleted set must still look like a fixture text: "sms " plus three
    // digits, seven characters.
    for (const QString& t : recycled - deleted)
        EXPECT_TRUE(t.startsWith(QLatin1String("sms ")) && t.size() == 7) << t.toStdString();
    EXPECT_EQ(testutil::readFile(dbPath()), before) << "the database is only read";

    // Row 61 was written as unixDate(1061) = 978308261; the recycle database holds seconds since
    // 2001 again, so 1061.
    EXPECT_EQ(scalar(recyclePath(), "select date from message where text='sms 061'"), 1061);
    // The read and delivered dates both equal date, so the two differences add up to 0.
    EXPECT_EQ(scalar(recyclePath(), "select date_read - date + date_delivered - date from message where text='sms 061'"), 0);
    // Row 62 is even, so it was written with flags 3; that comes back as is_from_me 1.
    EXPECT_EQ(scalar(recyclePath(), "select is_from_me from message where text='sms 062'"), 1);
    // Row 61's address becomes both the chat identifier and the handle, with service SMS and
    // account "e:".
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from message where chat_identifier='+447700900001' and handle=chat_identifier"
                                    " and text='sms 061' and service='SMS' and account='e:'"), 1);
    EXPECT_EQ(scalar(recyclePath(), "select src_rowid from message where text='sms 061'"), 61) << "an intact cell keeps its row id";

    // A second run meets the first one's records.
    IOS5MessageDb(folder(), QString()).recoverDeletedMessages(nullptr);
    // Equal to the first run's count, so the second run added no rows for records the recycle
    // database already held.
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from message"), recycled.size());

    QSharedPointer<_MsgStore> store(new _MsgStore);
    IOS5MessageDb reader(folder(), QString());
    // loadRecycled reads the recycle database back into the store. Each loaded message must be
    // marked as salvaged and tied to a chat.
    reader.loadRecycled(store);
    EXPECT_EQ(store->messages.size(), recycled.size());
    for (const _MsgMessage* m : std::as_const(store->messages))
        EXPECT_TRUE(m->isSalvaged && m->chat);
}

TEST_F(IOS5RecoveryTest, RowChecks) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Builds a bare SMS row of count values in message-table order. The row is filled at a size of
    // at least 17 and then resized to count, so row(16) loses the read column at index 16 and is
    // too short. Index 29, is_madrid, is set only when the row reaches it.
    auto row = [](int count) {
        _SqliteRow r;
        r.rowid = 9;
        r.values = QList<QVariant>(qMax(count, 17));
        r.values[1] = QStringLiteral("+447700900001");
        r.values[2] = qlonglong(ios5fixture::unixDate(5000));
        r.values[3] = QStringLiteral("text");
        r.values[4] = 2;
        r.values[10] = 0;
        r.values[16] = 1;
        if (count >= 32)
            r.values[29] = 0;
        r.values.resize(count);
        return r;
    };
    // Date 5000 stays raw here, unlike the SMS row's unixDate form. The lambda sets madrid_handle
    // (18), madrid_guid (20), madrid_service (23), is_madrid 1 (29) and delivery 5001 (31).
    // madrid(32) ends before madrid_account_guid.
    auto madrid = [&row](int count) {
        _SqliteRow r = row(count);
        r.values[2] = 5000;
        r.values[18] = QStringLiteral("Friend@Example.org");
        r.values[20] = QStringLiteral("IM-GUID");
        r.values[23] = QStringLiteral("Madrid");
        r.values[29] = 1;
        r.values[31] = 5001;
        return r;
    };
    struct Case { const char* name; _SqliteRow row; bool ok; const char* service; const char* chat; };
    // cases[6], [8] and [16] are used by index at the end of this test, as read 2, UIFlags 3 and
    // is_madrid 2; adding a case before them shifts those checks.
    const Case cases[] = {
        {"sms17", row(17), true, "SMS", "+447700900001"},
        {"sms33", row(33), true, "SMS", "+447700900001"},
        {"tooShort", row(16), false, "", ""},
        {"emptyAddress", [&] { auto r = row(17); r.values[1] = QString(); return r; }(), false, "", ""},
        {"dateZero", [&] { auto r = row(17); r.values[2] = qlonglong(978307200); return r; }(), false, "", ""},
        {"dateInTheFuture", [&] { auto r = row(17); r.values[2] = qlonglong(now + 86400); return r; }(), false, "", ""},
        {"read2", [&] { auto r = row(17); r.values[16] = 2; return r; }(), false, "", ""},
        {"readNegative", [&] { auto r = row(17); r.values[16] = -1; return r; }(), false, "", ""},
        {"uiFlags3", [&] { auto r = row(17); r.values[10] = 3; return r; }(), false, "", ""},
        {"unknownCountry", [&] { auto r = row(17); r.values[13] = QStringLiteral("zz"); return r; }(), false, "", ""},
        {"knownCountry", [&] { auto r = row(17); r.values[13] = QStringLiteral("de"); r.values[1] = QStringLiteral("0151-23456789"); return r; }(), true, "SMS", "+4915123456789"},
        {"smsWithAMadridGuid", [&] { auto r = row(33); r.values[20] = QStringLiteral("G"); return r; }(), false, "", ""},
        {"iMessage33", madrid(33), true, "iMessage", "friend@example.org"},
        {"iMessage32", madrid(32), true, "iMessage", "friend@example.org"},
        {"iMessageInARoom", [&] { auto r = madrid(33); r.values[22] = QStringLiteral("chat42"); return r; }(), true, "iMessage", "chat42"},
        {"madridInLowerCase", [&] { auto r = madrid(33); r.values[23] = QStringLiteral("madrid"); return r; }(), false, "", ""},
        {"isMadrid2", [&] { auto r = madrid(33); r.values[29] = 2; return r; }(), false, "", ""},
        {"dateOfTheSmallestInt64", [&] { auto r = row(17); r.values[2] = qlonglong(std::numeric_limits<qint64>::min()); return r; }(), false, "", ""},
        {"dateOfAnInfiniteReal", [&] { auto r = row(17); r.values[2] = -std::numeric_limits<double>::infinity(); return r; }(), false, "", ""},
    };
    ios5fixture::Db file(dbPath());
    IOS5MessageDb db(folder(), QString());
    for (const Case& c : cases) {
        _RecycledMessage m;
        // Each case must be accepted or refused as listed. Accepted rows are then checked field by
        // field; they all share date 5000 and rowid 9, and the handle is expected in lower case.
        EXPECT_EQ(db.recycledMessageFromRow(c.row, m), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(m.service, QLatin1String(c.service)) << c.name;
        EXPECT_EQ(m.chat_identifier, QLatin1String(c.chat)) << c.name;
        EXPECT_EQ(m.date, 5000) << c.name;
        EXPECT_EQ(m.rowid, 9) << c.name;
        if (m.service == QLatin1String("iMessage")) {
            EXPECT_EQ(m.guid, QStringLiteral("IM-GUID"));
            EXPECT_EQ(m.is_from_me, 1);
            EXPECT_EQ(m.handle, QStringLiteral("friend@example.org"));
        }
        // Every row that recycledMessageFromRow accepts must pass the filter too.
        EXPECT_EQ(ios5MessageRowFilter(c.row), true) << c.name;
    }
    // A delivery date 32 bits do not hold is none, never a wrapped one, and so no sign of a sent message.
    _SqliteRow farDelivery = madrid(33);
    // 5001 + 2^32 = 4294972297 does not fit in 32 bits; the delivery date becomes 0 rather than
    // 5001, and the message then counts as not from me.
    farDelivery.values[31] = qlonglong(5001 + (qint64(1) << 32));
    _RecycledMessage far;
    ASSERT_TRUE(db.recycledMessageFromRow(farDelivery, far));
    EXPECT_EQ(far.date_delivered, 0);
    EXPECT_EQ(far.is_from_me, 0);
    // The filter by itself refuses these three out-of-range values.
    EXPECT_FALSE(ios5MessageRowFilter(cases[6].row)) << "read 2";
    EXPECT_FALSE(ios5MessageRowFilter(cases[8].row)) << "UIFlags 3";
    EXPECT_FALSE(ios5MessageRowFilter(cases[16].row)) << "is_madrid 2";
}

TEST_F(IOS5RecoveryTest, ProgressPerPageAndCancel) {
    {
        // Three leaf pages of the message table, nothing freed.
        ios5fixture::Db db(dbPath(), kKeepDeleted);
        // dbstat, a virtual table of the SQLite build, counts the message table's leaf pages; the
        // lambda gives 0 when no row comes back.
        auto leaves = [&db] {
            Sqlite3Cursor c = db.db.queryThrow("select count(*) from dbstat where name='message' and pagetype='leaf'");
            return c.moveNext() ? c.getInt(0) : 0;
        };
        // Adds one row at a time and stops at the first insert that brings the table to three
        // leaves, so the salvage has exactly three pages to visit.
        for (int i = 1; leaves() < 3; ++i)
            db.sms(1, "+447700900001", 1000 + i, QStringLiteral("filler %1").arg(i));
        // Row 2 leaves one freed cell inside the first live leaf and nothing goes to the freelist,
        // so "filler 2" is the only text to salvage.
        db.run("DELETE FROM message WHERE ROWID = 2");
    }
    FakeProgress progress;
    IOS5MessageDb(folder(), QString()).recoverDeletedMessages(&progress);
    // One report per leaf: 1/3, 2/3 and 3/3, truncated to whole percents, give 33, 66 and 100.
    EXPECT_EQ(progress.percents, (QList<int>{33, 66, 100}));
    EXPECT_EQ(recycledTexts(recyclePath()), QSet<QString>{QStringLiteral("filler 2")});

    // Removed so that the cancelled run starts from an empty recycle database.
    QFile::remove(recyclePath());
    FakeProgress cancelling(2);  // cancelled once the second page is reported
    IOS5MessageDb(folder(), QString()).recoverDeletedMessages(&cancelling);
    // Cancellation is seen after the second report, so the third leaf is never reported.
    EXPECT_EQ(cancelling.percents, (QList<int>{33, 66}));
    // Row 2 sits on the first leaf, and what was salvaged before the cancel stays in the recycle
    // database.
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from message"), 1) << "what the first page gave is committed";
}

TEST_F(IOS5RecoveryTest, FreelistTrunkCycleEnds) {
    const QSet<QString> deleted = makeDeleted();
    QByteArray bytes = testutil::readFile(dbPath());
    // Bytes 32 to 35 of the SQLite header hold the first freelist trunk page number, big-endian.
    const int trunk = int(Sqlite3File::readBE32(reinterpret_cast<const uchar*>(bytes.constData()) + 32,
                                                reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size()));
    // Pages are numbered from 1 and are 512 bytes here, so trunk page 5 would start at byte 2048.
    const qsizetype at = qsizetype(trunk - 1) * 512;
    // The first four bytes of a trunk page give the next trunk page. Writing the trunk's own
    // number there makes the list point back to itself, and the salvage must still end. Only the
    // low two bytes carry the number, which is enough for page numbers below 65536 in this small
    // file.
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = char(trunk >> 8);
    bytes[at + 3] = char(trunk & 0xff);
    testutil::writeFile(dbPath(), bytes);
    IOS5MessageDb(folder(), QString()).recoverDeletedMessages(nullptr);
    // Even with the loop, the salvage recovers as much as on the intact file.
    EXPECT_LE((deleted - recycledTexts(recyclePath())).size(), 2);
}

TEST_F(IOS5RecoveryTest, FailureRollsBackAndMissingDatabaseCreatesNothing) {
    makeDeleted();
    {
        // The trigger aborts the insert of "sms 120", a row from the whole-page range, so the
        // salvage fails partway through. The connection is closed when this scope ends.
        MessageRecycleDb recycle(recyclePath());
        recycle.open();
        recycle.executeThrow(Sqlite3Sql("CREATE TRIGGER boom BEFORE INSERT ON message WHEN NEW.text='sms 120'"
                                        " BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    }
    EXPECT_THROW(IOS5MessageDb(folder(), QString()).recoverDeletedMessages(nullptr), std::exception);
    // No row from the failed run is left in the recycle database.
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from message"), 0);

    QTemporaryDir empty;
    // With no device database in the folder, the salvage throws and creates nothing, not even
    // recycle.db.
    EXPECT_THROW(IOS5MessageDb(QDir(empty.path()), QString()).recoverDeletedMessages(nullptr), std::exception);
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Rows deleted since the last checkpoint live only in the write-ahead log:
// the salvage finds them, and the device's files stay byte for byte.
TEST_F(IOS5RecoveryTest, RowsOnlyInTheWriteAheadLogAreFound) {
    QTemporaryDir phone;
    const QString live = phone.filePath(QStringLiteral("sms.db"));
    QSet<QString> deleted;
    {
        // wal_autocheckpoint=0 turns off automatic checkpoints, so every page written, inserts and
        // the delete alike, stays in sms.db-wal instead of reaching sms.db.
        ios5fixture::Db db(live, "PRAGMA page_size=512;PRAGMA secure_delete=OFF;PRAGMA auto_vacuum=NONE;"
                                 "PRAGMA journal_mode=WAL;PRAGMA wal_autocheckpoint=0;");
        for (int i = 1; i <= 30; ++i)
            db.sms(1, QStringLiteral("+447700900001"), 1000 + i, QStringLiteral("wal %1").arg(i, 3, 10, QLatin1Char('0')));
        // Deletes rows 3, 6, up to 30: ten texts.
        db.run("DELETE FROM message WHERE ROWID % 3 = 0");
        for (int i = 3; i <= 30; i += 3)
            deleted.insert(QStringLiteral("wal %1").arg(i, 3, 10, QLatin1Char('0')));
        // The files as they lie while the phone runs: nothing checkpointed yet.
        QDir().mkpath(QFileInfo(dbPath()).path());
        // The copy is made while db is still open in this scope, so SQLite has not yet run the
        // checkpoint it makes when the last connection closes; all three files are copied as they
        // lie.
        for (const char* suffix : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(live + QLatin1String(suffix), dbPath() + QLatin1String(suffix))) << suffix;
    }
    // Hidden is included so the -wal and -shm files are listed. Names and contents are kept so the
    // test can check afterwards that the salvage neither checkpointed nor added or removed files
    // there.
    const QStringList files = QDir(QFileInfo(dbPath()).path()).entryList(QDir::Files | QDir::Hidden);
    QList<QByteArray> before;
    for (const QString& f : files)
        before << testutil::readFile(QFileInfo(dbPath()).dir().filePath(f));

    IOS5MessageDb(folder(), QString()).recoverDeletedMessages(nullptr);
    const QSet<QString> recycled = recycledTexts(recyclePath());
    // At least 8 of the 10 deleted texts must come back.
    EXPECT_GE((recycled & deleted).size(), deleted.size() - 2) << recycled.values().join(QLatin1Char(' ')).toStdString();
    // Only fixture texts may appear; no garbled bytes may be taken as a message.
    for (const QString& t : recycled)
        EXPECT_TRUE(t.startsWith(QLatin1String("wal "))) << t.toStdString();

    EXPECT_EQ(QDir(QFileInfo(dbPath()).path()).entryList(QDir::Files | QDir::Hidden), files);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(testutil::readFile(QFileInfo(dbPath()).dir().filePath(files[i])), before[i]) << files[i].toStdString();
}

// The salvage's private copy holds every message: a copy that a killed
// salvage left goes with the next salvage; that of one still running stays.
TEST_F(IOS5RecoveryTest, CopiesThatAKilledSalvageLeftGoWithTheNext) {
    makeDeleted();
    // A process that has already ended supplies a pid that belonged to no running salvage.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted(-1));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(-1));
    // Makes a directory in the system temp folder under the salvage naming pattern for the given
    // pid, with sms.db inside. Auto-remove is off, so the directory outlives the lambda's
    // QTemporaryDir.
    const auto copyBy = [this](qint64 pid) {
        QTemporaryDir copy(QDir::temp().filePath(QStringLiteral("qv-salvage-%1-XXXXXX").arg(pid)));
        copy.setAutoRemove(false);
        EXPECT_TRUE(QFile::copy(dbPath(), copy.filePath(QStringLiteral("sms.db"))));
        return copy.path();
    };
    const QString left = copyBy(endedPid);
    // A copy under this test's own pid, which is alive, so the salvage must keep it.
    const QString running = copyBy(QCoreApplication::applicationPid());
    const auto ours = [] {
        return QDir::temp().entryList({QStringLiteral("qv-salvage-%1-*").arg(QCoreApplication::applicationPid())},
                                      QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // The salvage's own copy lies under the same kind of name while it works.
    struct Watch : RecoveryProgress {
        std::function<QStringList()> list;
        QStringList seen;
        bool cancelled() const override { return false; }
        void reportProgress(int) override { seen = list(); }
    } watch;
    watch.list = ours;

    IOS5MessageDb(folder(), QString()).recoverDeletedMessages(&watch);
    EXPECT_FALSE(QFileInfo::exists(left));
    // Two while the salvage runs: the copy made above under this pid and the salvage's own working
    // copy.
    EXPECT_EQ(watch.seen.size(), 2);
    // Afterwards only the copy made above is left: the salvage removed its own copy and kept the
    // one whose process is alive.
    EXPECT_EQ(ours(), QStringList{QFileInfo(running).fileName()});
    // Removed by hand because auto-remove was turned off.
    QDir(running).removeRecursively();
}

// ---------------------------------------------------------------- iOS 6 layout

// A device's message database of the later layout (51 message columns).
const char kIOS6Schema[] =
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
    " was_data_detected INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0, is_audio_message INTEGER DEFAULT 0,"
    " is_played INTEGER DEFAULT 0, date_played INTEGER, item_type INTEGER DEFAULT 0,"
    " other_handle INTEGER DEFAULT 0, group_title TEXT, group_action_type INTEGER DEFAULT 0,"
    " share_status INTEGER, share_direction INTEGER, is_expirable INTEGER DEFAULT 0,"
    " expire_state INTEGER DEFAULT 0, message_action_type INTEGER DEFAULT 0, message_source INTEGER DEFAULT 0);"
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country TEXT,"
    " service TEXT NOT NULL, uncanonicalized_id TEXT, UNIQUE (id, service));"
    "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER,"
    " state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT, service_name TEXT, room_name TEXT,"
    " account_login TEXT, is_archived INTEGER DEFAULT 0, last_addressed_handle TEXT, display_name TEXT);"
    "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL);"
    "CREATE TABLE chat_handle_join (chat_id INTEGER, handle_id INTEGER, UNIQUE(chat_id, handle_id));"
    "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER, PRIMARY KEY (chat_id, message_id));"
    "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);";

class IOS6RecoveryTest : public RecoveryTest {
protected:
    // Handles 1 to 4 (4 has a country the library does not know, 3 is
    // deleted); 150 messages "im NNN" from handles 1 to 3, one of them an
    // event and one with a service in lower case; messages 30 to 110 and
    // every 9th go; message 18's guid moves to a live row.
    QSet<QString> makeDeleted() {
        QDir().mkpath(QFileInfo(dbPath()).absolutePath());
        Sqlite3DB db;
        db.openThrow(dbPath(), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        EXPECT_EQ(db.exec(QString::fromLatin1(kKeepDeleted) + QLatin1String(kIOS6Schema), error), 0) << error.toStdString();
        auto run = [&db](const QString& sql) { db.executeThrow(Sqlite3Sql(sql)); };
        run("BEGIN");
        // Handles get rowids 1 to 4 in this order; these are the ids that handle_id refers to.
        run("INSERT INTO handle (id, country, service) VALUES ('+447700900001', '', 'SMS')");
        run("INSERT INTO handle (id, country, service) VALUES ('07700900002', 'gb', 'SMS')");
        run("INSERT INTO handle (id, country, service) VALUES ('three@example.org', '', 'iMessage')");
        run("INSERT INTO handle (id, country, service) VALUES ('+99', 'zz', 'SMS')");
        // handle_id is 1 + i % 3, so message 33 has handle 1, 34 handle 2 and 35 handle 3. The
        // service is iMessage when i % 3 == 2 and SMS otherwise, except the lower-case "sms" of
        // 60. Odd messages are from me, only 61 has item_type 1, and dates are 2000 + i. Each guid
        // starts with i padded to eight digits.
        for (int i = 1; i <= 150; ++i) {
            Sqlite3Sql sql("INSERT INTO message (guid, text, handle_id, service, date, is_from_me, item_type)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)");
            sql.addTextParam(QStringLiteral("%1-1111-2222-3333-444444444444").arg(i, 8, 10, QLatin1Char('0')))
                .addTextParam(QStringLiteral("im %1").arg(i, 3, 10, QLatin1Char('0')))
                .addInt64Param(1 + i % 3)
                .addTextParam(i == 60 ? QStringLiteral("sms") : i % 3 == 2 ? QStringLiteral("iMessage") : QStringLiteral("SMS"))
                .addIntParam(2000 + i)
                .addIntParam(i % 2)
                .addIntParam(i == 61 ? 1 : 0);
            db.executeThrow(sql);
        }
        run("COMMIT");
        // Deletes 81 rows from 30 to 110 plus every 9th row outside that range.
        run("DELETE FROM message WHERE ROWID BETWEEN 30 AND 110 OR ROWID % 9 = 0");
        // Handle 3 should come back and handle 4 should be refused for its country "zz".
        run("DELETE FROM handle WHERE ROWID IN (3, 4)");
        // Same length: the live row is overwritten in place, the free space stays.
        run("UPDATE message SET guid='00000018-1111-2222-3333-444444444444' WHERE ROWID=1");
        db.close();
        QStringList deleted;
        // 60 (lower-case service) and 61 (item_type 1) are refused, and 18 is shadowed by a live
        // guid, so 85 texts are expected in all.
        for (int i = 1; i <= 150; ++i)
            if (((i >= 30 && i <= 110) || i % 9 == 0) && i != 60 && i != 61 && i != 18)
                deleted << QStringLiteral("im %1").arg(i, 3, 10, QLatin1Char('0'));
        return stillInFile(deleted);
    }
};

TEST_F(IOS6RecoveryTest, SalvagesHandlesThenMessages) {
    const QSet<QString> deleted = makeDeleted();
    msgfixture::Builder b;
    // The rowids are set to match handle_id. Handle 1 is in both chats, handle 2 only in the
    // group, and handle 3 in neither, which decides the chat of 33, 34 and 35 below.
    _MsgHandle* one = b.handle(QStringLiteral("+447700900001"));
    one->rowid = 1;
    _MsgHandle* two = b.handle(QStringLiteral("+447700900002"));
    two->rowid = 2;
    _MsgChat* group = b.chat(QStringLiteral("SMS;+;chat1"), {one, two});
    _MsgChat* single = b.chat(QStringLiteral("SMS;-;+447700900001"), {one});

    IOS6MessageDb db(folder(), QString(), false);
    db.recoverDeletedHandles(nullptr);
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from handle where id='three@example.org' and service='iMessage'"), 1);
    // Only handle 3 comes back: handles 1 and 2 are live, and handle 4's country is refused.
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from handle"), 1) << "the unknown country is refused";

    db.recoverDeletedMessages({group, single}, nullptr);
    const QSet<QString> recycled = recycledTexts(recyclePath());
    EXPECT_LE((deleted - recycled).size(), 2) << (deleted - recycled).values().join(QLatin1Char(' ')).toStdString();
    for (const QString& t : recycled - deleted)  // stale copies of live rows on freed pages
        EXPECT_TRUE(t.startsWith(QLatin1String("im ")) && t != QLatin1String("im 060") && t != QLatin1String("im 061"))
            << t.toStdString();
    EXPECT_FALSE(recycled.contains(QStringLiteral("im 018"))) << "a carved message whose guid is live again";
    Sqlite3DB r;
    r.openThrow(recyclePath(), Sqlite3DB::ReadOnly);
    struct Case { const char* text; QString chat; QString handle; };
    const Case cases[] = {
        {"im 033", QStringLiteral("+447700900001"), QStringLiteral("+447700900001")},  // one-to-one before the group
        {"im 034", group->chat_identifier, QStringLiteral("+447700900001")},          // only in the group: its first member
        {"im 035", QString(), QString()},  // a sender no chat names, salvaged without its row id
    };
    for (const Case& c : cases) {
        Sqlite3Cursor q = r.queryThrow(Sqlite3Sql("select chat_identifier, handle from message where text=?")
                                           .addTextParam(QLatin1String(c.text)));
        ASSERT_TRUE(q.moveNext()) << c.text;
        EXPECT_EQ(q.getText(0), c.chat) << c.text;
        EXPECT_EQ(q.getText(1), c.handle) << c.text;
    }
    // Message 33 is odd, so it was written from me, with date 2000 + 33.
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from message where text='im 033' and date=2033 and is_from_me=1"), 1);

    QSharedPointer<_MsgStore> store(new _MsgStore);
    IOS6MessageDb(folder(), QString(), false).loadRecycled(store);
    // The store counts only texts from the deleted set, so the stale copies that recycled may hold
    // are not loaded.
    EXPECT_EQ(store->messages.size(), (recycled & deleted).size()) << "copies of live rows are left out";
}

TEST_F(IOS6RecoveryTest, RowChecks) {
    ios5fixture::Db file(dbPath());  // any existing file will do
    IOS6MessageDb db(folder(), QString(), false);
    _SqliteRow row;
    row.rowid = 4;
    // 38 values in the later schema's order: 11 is service and 15, 16 and 17 are date, date_read
    // and date_delivered. other_handle, at 42, lies beyond the row, and 37 values are refused
    // below.
    row.values = QList<QVariant>(38);
    row.values[11] = QStringLiteral("SMS");
    row.values[15] = 700;
    _MsgMessage m;
    EXPECT_TRUE(ios6MessageRowFilter(row));
    EXPECT_TRUE(db.messageFromRow(row, m));
    EXPECT_EQ(m.date, 700);
    EXPECT_EQ(m.other_handle, -1) << "later fields keep their defaults";
    // Dates 32 bits do not hold are none, never wrapped ones.
    row.values[15] = qlonglong(700 + (qint64(1) << 32));
    row.values[16] = std::numeric_limits<double>::infinity();
    row.values[17] = qlonglong(std::numeric_limits<qint64>::min());
    EXPECT_TRUE(db.messageFromRow(row, m));
    EXPECT_EQ(m.date, 0);
    EXPECT_EQ(m.date_read, 0);
    EXPECT_EQ(m.date_delivered, 0);
    // A lower-case service is refused by both the filter and the conversion.
    row.values[11] = QStringLiteral("sms");
    EXPECT_FALSE(ios6MessageRowFilter(row));
    EXPECT_FALSE(db.messageFromRow(row, m));
    row.values.resize(37);
    EXPECT_FALSE(db.messageFromRow(row, m));

    _SqliteRow h;
    h.rowid = 3;
    // Handle values in column order: ROWID, id, country, service, uncanonicalized_id. A German
    // number with country "de" becomes +4915123456789.
    h.values = {QVariant(), QStringLiteral("0151-23456789"), QStringLiteral("de"), QStringLiteral("SMS"), QString()};
    _MsgHandle handle;
    EXPECT_TRUE(ios6HandleRowFilter(h));
    EXPECT_TRUE(db.handleFromRow(h, handle));
    EXPECT_EQ(handle.id, QStringLiteral("+4915123456789"));
    // An unknown country is refused, as for handle 4 in the fixture.
    h.values[2] = QStringLiteral("zz");
    EXPECT_FALSE(db.handleFromRow(h, handle));
}

TEST_F(IOS6RecoveryTest, FailureRollsBackCancelKeeps) {
    makeDeleted();
    {
        MessageRecycleDb recycle(recyclePath());
        recycle.open();
        // "im 100" lies in the deleted range, so the salvage aborts partway through.
        recycle.executeThrow(Sqlite3Sql("CREATE TRIGGER boom BEFORE INSERT ON message WHEN NEW.text='im 100'"
                                        " BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    }
    EXPECT_THROW(IOS6MessageDb(folder(), QString(), false).recoverDeletedMessages({}, nullptr), std::exception);
    EXPECT_EQ(scalar(recyclePath(), "select count(*) from message"), 0);

    QFile::remove(recyclePath());
    // Cancels after the first report; the rows salvaged up to then stay.
    FakeProgress cancelling(1);
    IOS6MessageDb(folder(), QString(), false).recoverDeletedMessages({}, &cancelling);
    EXPECT_EQ(cancelling.percents.size(), 1);
    EXPECT_GT(scalar(recyclePath(), "select count(*) from message"), 0) << "the freed pages' rows are committed";
}

TEST_F(IOS6RecoveryTest, MissingDatabaseCreatesNothing) {
    // The folder holds no device database at all, so both salvages throw and the folder must stay
    // empty, recycle.db included.
    IOS6MessageDb db(folder(), QString(), false);
    EXPECT_THROW(db.recoverDeletedMessages({}, nullptr), std::exception);
    EXPECT_THROW(db.recoverDeletedHandles(nullptr), std::exception);
    EXPECT_TRUE(folder().entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
