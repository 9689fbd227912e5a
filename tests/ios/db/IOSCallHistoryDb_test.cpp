/*
 * Tests IOSCallHistoryDb, which takes whichever of the older call database and the newer
 * ZCALLRECORD store it finds in a folder, preferring the store, and IOS8CallsDbCore directly.
 * CallsTest builds those files and the address book under their fixed names in a temporary folder
 * from schema strings, and scalar() and text() read single values back over a separate connection.
 * Loads are checked for the kinds derived from each layout's flags, for dates before 1970 and
 * after 2038, and for names matched through numberSuffix. Merges are checked for finding existing
 * rows, transactions and rollback, and the store's derived ids and key upkeep; loading must leave
 * every file unchanged.
 */
#include "ios/db/IOS5CallsDbCore.h"
#include "ios/db/IOS8CallsDbCore.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "ios/db/IOSContactsDb.h"

#include "DeviceDbFixture.h"
#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using devicedbfixture::makeDb;

// The device's schemas as far as the readers use them.
const char kOldCallTable[] =
    "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, duration INTEGER, "
    "flags INTEGER, id INTEGER, name TEXT, country_code TEXT, network_code TEXT, read INTEGER, assisted INTEGER, "
    "face_time_data BLOB, originalAddress TEXT%1);"
    "CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));";
// Entity row 2 names CallRecord, which the store core looks up on open; StoreMerges expects Z_MAX
// 33 after updateMaxPrimaryKey although this row starts at 40, so the value is written, not only
// raised.
const char kStoreSchema[] =
    "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER, "
    "ZCALLTYPE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, "
    "ZDATE TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
    "ZNAME VARCHAR, ZUNIQUE_ID VARCHAR);"
    "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
    "INSERT INTO Z_PRIMARYKEY VALUES (1, 'Attachment', 0, 0), (2, 'CallRecord', 0, 40);";
// In ABMultiValue, the tests use property 3 rows for phone numbers and property 4 for an e-mail;
// record_id points to ABPerson.
const char kAddressBook[] =
    "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, Middle TEXT);"
    "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, label INTEGER, value TEXT);";

// Old-database layouts: Answered adds an answered column, Version12 records _ClientVersion 12, and
// Old has neither.
enum class Regime { Answered, Version12, Old };

class CallsTest : public ::testing::Test {
protected:
    // Absolute path of a named file in the temporary folder, where every database in these tests
    // lives.
    QString file(const char* name) const { return QDir(dir.path()).absoluteFilePath(QString::fromLatin1(name)); }
    QString oldDb() const { return file(IOSCallHistoryDb::kCallDbFile); }
    QString store() const { return file(IOSCallHistoryDb::kCallStoreFile); }
    // Builds the old database in the given layout, then runs rows as extra SQL in the same script.
    void makeOld(Regime regime, const QString& rows = {}) {
        QString script = QString::fromLatin1(kOldCallTable).arg(regime == Regime::Answered ? ", answered INTEGER" : "");
        if (regime == Regime::Version12)
            script += "INSERT INTO _SqliteDatabaseProperties VALUES ('_ClientVersion', '12');";
        makeDb(oldDb(), script + rows);
    }
    void makeStore(const QString& rows = {}) { makeDb(store(), QString::fromLatin1(kStoreSchema) + rows); }
    void makeBook(const QString& rows) {
        makeDb(file(IOSContactsDb::kAddressBookFile), QString::fromLatin1(kAddressBook) + rows);
    }
    // Opens its own read-only connection and returns the first column of the first row, or -999
    // when no row comes back.
    qint64 scalar(const QString& path, const char* sql) {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow(sql);
        return c.moveNext() ? c.getInt64(0) : -999;
    }
    // Like scalar but for text, telling apart a NULL ("NULL"), no row ("none") and an empty
    // string.
    QString text(const QString& path, const char* sql) {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow(sql);
        return c.moveNext() ? (c.value(0).isValid() ? c.getText(0) : QStringLiteral("NULL")) : QStringLiteral("none");
    }

    // Removed, with its files, at the end of each test.
    QTemporaryDir dir;
};

// A call at the given Unix seconds, with flags holding the kind (4, 5, 8 or 0 in these tests) and
// a default duration of 30.
_CallRecord call(const QString& address, qint64 unixSeconds, int kind, int duration = 30) {
    _CallRecord c;
    c.address = address;
    c.date = QDateTime::fromSecsSinceEpoch(unixSeconds);
    c.flags = kind;
    c.duration = duration;
    return c;
}

// As the cases show, a number made only of digits, spaces and + ( ) - * # keeps just its digits,
// at most the last nine: "+1 (555) 123-4567" has 11 digits and keeps 551234567. Letters or an at
// sign leave the text unchanged.
TEST(NumberSuffix, KeysOfNumbers) {
    struct Case { const char* in; const char* out; };
    for (const Case& c : {Case{"+1 (555) 123-4567", "551234567"}, Case{"555-0100", "5550100"}, Case{"12ab34", "12ab34"},
                          Case{"*#06#", "06"}, Case{"", ""}, Case{"ann@example.com", "ann@example.com"}})
        EXPECT_EQ(numberSuffix(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// With neither file present, load() throws the same message naming both files on each attempt, and
// count() throws too.
TEST_F(CallsTest, ChoosesTheGeneration) {
    {
        IOSCallHistoryDb db{QDir(dir.path())};
        for (int i = 0; i < 2; ++i) {
            try {
                db.load();
                FAIL();
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          QStringLiteral("Cannot find 5a4935c78a5255723f707230a451d79c540d2741 or "
                                         "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca."));
            }
        }
        EXPECT_THROW(db.count(), std::runtime_error);
    }
    // With both files present, the store's two rows are counted and the old database's one row is
    // not.
    makeOld(Regime::Old, "INSERT INTO call (address, date, flags) VALUES ('1', 10, 4);");
    makeStore("INSERT INTO ZCALLRECORD (Z_PK, ZADDRESS, ZDATE, ZANSWERED) VALUES (1, '2', 0, 1);"
              "INSERT INTO ZCALLRECORD (Z_PK, ZADDRESS, ZDATE, ZANSWERED) VALUES (2, '3', 1, 1);");
    IOSCallHistoryDb db{QDir(dir.path())};
    EXPECT_EQ(db.count(), 2);  // the newer store wins
    EXPECT_EQ(db.coreFileName(), QString::fromLatin1(IOSCallHistoryDb::kCallStoreFile));
}

// A call database that does not open is never used half-read: every call throws.
TEST_F(CallsTest, FailedOpenThrowsEveryTime) {
    makeStore();
    {
        Sqlite3DB db;
        db.openThrow(store(), Sqlite3DB::ReadWrite);
        // Deleting the CallRecord entity row makes the store fail to open.
        db.executeThrow("DELETE FROM Z_PRIMARYKEY WHERE Z_NAME = 'CallRecord'");
    }
    IOSCallHistoryDb db{QDir(dir.path())};
    // load() throws on every call, not only the first.
    for (int i = 0; i < 2; ++i) {
        try {
            db.load();
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("no CallRecord entity"))) << e.what();
        }
    }
    const _CallRecord c = call(QStringLiteral("1"), 100, 4);
    // A merge throws too and leaves the table empty.
    EXPECT_THROW(db.mergeCalls(&c), std::runtime_error);
    EXPECT_EQ(scalar(store(), "select count(*) from ZCALLRECORD"), 0);
    // 2048 bytes of 'x' as the only call file is not a database, so load and beginTransaction
    // throw, whatever the exception type.
    testutil::writeFile(oldDb(), QByteArray(2048, 'x'));
    QFile::remove(store());
    IOSCallHistoryDb damaged{QDir(dir.path())};
    EXPECT_THROW(damaged.load(), std::exception);
    EXPECT_THROW(damaged.beginTransaction(), std::exception);
}

// flags is stored as is, answered is written only under Answered, and kind is what load() must
// give.
struct FlagCase {
    const char* name;
    Regime regime;
    int flags;
    int answered;
    int kind;
};

class OldFlags : public CallsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(OldFlags, LoadsTheKind) {
    const FlagCase& c = GetParam();
    // The answered column and its value are spliced in only for the Answered layout.
    makeOld(c.regime, QStringLiteral("INSERT INTO call (address, date, flags%1) VALUES ('1', 10, %2%3);")
                          .arg(c.regime == Regime::Answered ? QStringLiteral(", answered") : QString())
                          .arg(c.flags)
                          .arg(c.regime == Regime::Answered ? QStringLiteral(", %1").arg(c.answered) : QString()));
    IOSCallHistoryDb db{QDir(dir.path())};
    const QList<_CallRecord> calls = db.load();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].flags, c.kind);
}

// Under Answered, answered 0 with flags 0 gives 8, and answered 1 gives 4, 5 or 0 for flags 0, 9
// and 1. Version 12 maps 0 to 4, 9 to 5, and both 1 and 17 to 8. Old keeps 4, 5 and 8 and turns 6
// and 16 into 0. Test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(
    Regimes, OldFlags,
    ::testing::Values(FlagCase{"answeredMissed", Regime::Answered, 0, 0, 8},
                      FlagCase{"answeredIncoming", Regime::Answered, 0, 1, 4},
                      FlagCase{"answeredOutgoing", Regime::Answered, 9, 1, 5},
                      FlagCase{"answeredOther", Regime::Answered, 1, 1, 0},
                      FlagCase{"v12Incoming", Regime::Version12, 0, 0, 4},
                      FlagCase{"v12Outgoing", Regime::Version12, 9, 0, 5},
                      FlagCase{"v12One", Regime::Version12, 1, 0, 8},
                      FlagCase{"v12Seventeen", Regime::Version12, 17, 0, 8},
                      FlagCase{"oldIncoming", Regime::Old, 4, 0, 4}, FlagCase{"oldOutgoing", Regime::Old, 5, 0, 5},
                      FlagCase{"oldMissed", Regime::Old, 8, 0, 8}, FlagCase{"oldSix", Regime::Old, 6, 0, 0},
                      FlagCase{"oldSixteen", Regime::Old, 16, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CallsTest, OldDatabaseMergeRoundTrips) {
    // Each layout starts from a fresh file; four calls of kinds 4, 5, 8 and 0 at seconds 1000 to
    // 1003 are merged in one transaction and read back by a new reader.
    for (Regime regime : {Regime::Answered, Regime::Version12, Regime::Old}) {
        QFile::remove(oldDb());
        makeOld(regime);
        IOSCallHistoryDb db{QDir(dir.path())};
        db.beginTransaction();
        QList<int> kinds = {4, 5, 8, 0};
        for (int i = 0; i < kinds.size(); ++i) {
            const _CallRecord c = call(QStringLiteral("555%1").arg(i), 1000 + i, kinds[i]);
            db.mergeCalls(&c);
        }
        db.commit();
        db.close();
        IOSCallHistoryDb reread{QDir(dir.path())};
        const QList<_CallRecord> calls = reread.load();
        ASSERT_EQ(calls.size(), 4);
        // Newest first; outside 4, 5 and 8 the version-12 file has no way to say "other".
        EXPECT_EQ(calls[0].flags, regime == Regime::Version12 ? 4 : 0);
        EXPECT_EQ(calls[1].flags, 8);
        EXPECT_EQ(calls[2].flags, 5);
        EXPECT_EQ(calls[3].flags, 4);
    }
    // The file left is the last layout's, Old, holding the four merged calls.
    EXPECT_EQ(scalar(oldDb(), "select count(*) from call"), 4);
}

TEST_F(CallsTest, OldDatabaseMergeRows) {
    // An existing row at second 5000 with address +445550100, which gets ROWID 1.
    makeOld(Regime::Answered, "INSERT INTO call (address, date, flags, answered) VALUES ('+445550100', 5000, 0, 1);");
    makeBook("INSERT INTO ABPerson VALUES (7, 'Ann', 'Lee', NULL);"
             "INSERT INTO ABMultiValue VALUES (1, 7, 3, NULL, '+44 555 0100');");
    IOSCallHistoryDb db{QDir(dir.path())};
    db.beginTransaction();
    _CallRecord same = call(QStringLiteral("+445550100"), 5000, 5);  // same second and address, other kind
    // Matched by second and address although the kind differs, so row 1 is returned and no row is
    // added.
    EXPECT_EQ(db.mergeCalls(&same), 1);
    _CallRecord sameSecond = call(QStringLiteral("+445550199"), 5000, 4);  // same second, another address
    // Same second but another address makes a new row; merging it again returns that row.
    const qint64 second = db.mergeCalls(&sameSecond);
    EXPECT_NE(second, 1);
    EXPECT_EQ(db.mergeCalls(&sameSecond), second);
    EXPECT_EQ(db.mergeCalls(&same), 1);
    _CallRecord other = call(QStringLiteral("0044 555 0100"), 6000, 0);
    other.cn = QStringLiteral("gb");  // a country of two mobile country codes: the first is written
    other.face_time_data = QByteArray("ft");
    const qint64 id = db.mergeCalls(&other);
    // A repeated merge of the same record returns its id again.
    EXPECT_EQ(db.mergeCalls(&other), id);
    _CallRecord plain = call(QStringLiteral("999"), 7000, 4);
    db.mergeCalls(&plain);
    // Dates before 1970 and after 2038 keep their second.
    _CallRecord early = call(QStringLiteral("1"), -86400, 4);
    _CallRecord late = call(QStringLiteral("2"), 4102444800, 4);
    db.mergeCalls(&early);
    db.mergeCalls(&late);
    db.commit();
    db.close();
    // Six rows: the original, sameSecond, other, plain, early and late; the repeated merges added
    // none.
    EXPECT_EQ(scalar(oldDb(), "select count(*) from call"), 6);
    EXPECT_EQ(scalar(oldDb(), "select flags from call where date=6000"), 0x170000);
    EXPECT_EQ(scalar(oldDb(), "select answered from call where date=6000"), 1);
    // other is linked to contact 7, Ann Lee, whose +44 555 0100 ends in the same nine digits,
    // 445550100, as 0044 555 0100; plain matches no one and gets -1.
    EXPECT_EQ(scalar(oldDb(), "select id from call where date=6000"), 7);
    EXPECT_EQ(scalar(oldDb(), "select id from call where date=7000"), -1);
    // cn gb writes 234, and an empty cn leaves country_code NULL, while an empty name is written
    // as empty text.
    EXPECT_EQ(text(oldDb(), "select country_code from call where date=6000"), QStringLiteral("234"));
    EXPECT_EQ(text(oldDb(), "select country_code from call where date=7000"), QStringLiteral("NULL"));
    EXPECT_EQ(text(oldDb(), "select name from call where date=7000"), QString());
    EXPECT_EQ(scalar(oldDb(), "select length(face_time_data) from call where date=6000"), 2);
    IOSCallHistoryDb reread{QDir(dir.path())};
    const QList<_CallRecord> calls = reread.load();
    ASSERT_EQ(calls.size(), 6);
    // Loaded newest first, so late leads and early closes; calls[2] is other, named from its
    // contact.
    EXPECT_EQ(calls.first().date.toSecsSinceEpoch(), 4102444800);
    EXPECT_EQ(calls.last().date.toSecsSinceEpoch(), -86400);
    EXPECT_EQ(calls[2].person, QStringLiteral("Ann Lee"));
}

// Without the face_time_data column the bytes are not written; a rollback
// undoes the merges and a later merge writes them again.
TEST_F(CallsTest, OldDatabaseRollbackAndMissingColumns) {
    // An old table without answered, face_time_data or the properties table.
    makeDb(oldDb(), "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, "
                    "duration INTEGER, flags INTEGER, id INTEGER, name TEXT, country_code TEXT, network_code TEXT);");
    IOSCallHistoryDb db{QDir(dir.path())};
    _CallRecord c = call(QStringLiteral("1"), 100, 4);
    c.face_time_data = QByteArray("x");
    db.beginTransaction();
    db.mergeCalls(&c);
    // The rollback undoes the first merge, so the merges after it start from an empty table.
    db.rollback();
    db.beginTransaction();
    // Within one transaction, the second merge finds the first merge's row.
    EXPECT_EQ(db.mergeCalls(&c), db.mergeCalls(&c));
    db.commit();
    EXPECT_EQ(db.count(), 1);
    const QList<_CallRecord> calls = db.load();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].flags, 4);
    // The bytes set on the record are not written when their column is absent.
    EXPECT_TRUE(calls[0].face_time_data.isEmpty());
}

// person_name and number_suffix as the names of the calls show them.
TEST_F(CallsTest, PersonNames) {
    // Calls at seconds 1 to 7 are loaded newest first, so the expected names run from the e-mail
    // call down to +1 555 000 0001.
    makeOld(Regime::Old,
            "INSERT INTO call (address, date, flags) VALUES ('+1 555 000 0001', 1, 4), ('5550002', 2, 4), "
            "('5550003', 3, 4), ('5550004', 4, 4), ('5550005', 5, 4), ('', 6, 4), ('ann@example.com', 7, 4);");
    // Contacts cover first and last, last only, first and middle, all NULL, two contacts with the
    // same digits written two ways, one whose number is only '-', and an e-mail (property 4) for
    // contact 1.
    makeBook("INSERT INTO ABPerson VALUES (1, 'Ann', 'Lee', ''), (2, '', 'Lee', ''), (3, 'Ann', '', 'Marie'), "
             "(4, NULL, NULL, NULL), (5, 'Old', 'Name', NULL), (6, 'New', 'Name', NULL), (7, 'No', 'Digits', NULL);"
             "INSERT INTO ABMultiValue VALUES (1, 1, 3, NULL, '555-000-0001'), (2, 2, 3, NULL, '5550002'), "
             "(3, 3, 3, NULL, '5550003'), (4, 4, 3, NULL, '5550004'), (5, 5, 3, NULL, '555 0005'), "
             "(6, 6, 3, NULL, '5550005'), (7, 7, 3, NULL, '-'), (8, 1, 4, NULL, 'ann@example.com');");
    IOSCallHistoryDb db{QDir(dir.path())};
    const QList<_CallRecord> calls = db.load();
    ASSERT_EQ(calls.size(), 7);
    QStringList persons;
    for (const _CallRecord& c : calls)
        persons << c.person;
    // The e-mail call gets Ann Lee, the empty address no name, and 5550005 shows New Name (contact
    // 6) while contactIdByNumber returns 5 for it; all-NULL contact 4 gives an empty name, First
    // with Middle gives Ann Marie, and Last alone gives Lee.
    EXPECT_EQ(persons, QStringList({"Ann Lee", "", "New Name", "", "Ann Marie", "Lee", "Ann Lee"}));
    EXPECT_EQ(db.contactIdByNumber(QStringLiteral("5550005"), -1), 5);
    EXPECT_EQ(db.contactIdByNumber(QStringLiteral(""), -1), -1);
    // An e-mail address is not looked up, even though load() named that call.
    EXPECT_EQ(db.contactIdByNumber(QStringLiteral("ann@example.com"), -1), -1);  // phone numbers only
    // A second load gives the same number of calls.
    EXPECT_EQ(db.load().size(), 7);
}

TEST_F(CallsTest, StoreLoads) {
    // ZDATE is seconds since 2001; ZORIGINATED and ZANSWERED decide the kind.
    makeStore("INSERT INTO ZCALLRECORD (Z_PK, ZADDRESS, ZDATE, ZDURATION, ZORIGINATED, ZANSWERED, ZUNIQUE_ID, "
              "ZISO_COUNTRY_CODE, ZCALLTYPE) VALUES "
              "(1, 'a', 0, 12.9, 1, 1, 'U1', 'de', 8), (2, 'b', 1.75, 0, 0, 0, 'U2', NULL, 1), "
              "(3, 'c', -86400, 0, 0, 1, 'U3', NULL, 1);");
    IOSCallHistoryDb db{QDir(dir.path())};
    const QList<_CallRecord> calls = db.load();
    ASSERT_EQ(calls.size(), 3);
    // Newest first: b, at 1.75, lands in second 978307201.
    EXPECT_EQ(calls[0].address, QStringLiteral("b"));
    EXPECT_EQ(calls[0].date.toSecsSinceEpoch(), 978307201);
    // Neither originated nor answered gives 8.
    EXPECT_EQ(calls[0].flags, 8);
    EXPECT_EQ(calls[1].date.toSecsSinceEpoch(), 978307200);
    // Originated gives 5; ZDURATION 12.9 becomes 12, and cn and call_type come from
    // ZISO_COUNTRY_CODE and ZCALLTYPE.
    EXPECT_EQ(calls[1].flags, 5);
    EXPECT_EQ(calls[1].duration, 12);
    EXPECT_EQ(calls[1].cn, QStringLiteral("de"));
    EXPECT_EQ(calls[1].call_type, 8);
    EXPECT_EQ(calls[1].unique_id, QStringLiteral("U1"));
    EXPECT_EQ(calls[2].date.toSecsSinceEpoch(), 978307200 - 86400);
    // A negative ZDATE lands before 2001; answered but not originated gives 4.
    EXPECT_EQ(calls[2].flags, 4);
}

TEST_F(CallsTest, StoreMerges) {
    // Row 29 stores its unique id as a blob rather than text.
    makeStore("INSERT INTO ZCALLRECORD (Z_PK, ZADDRESS, ZDATE, ZUNIQUE_ID) VALUES (30, 'a', 0, 'KNOWN'), "
              "(31, 'b', 0, 'Zoë-ß'), (29, 'c', 0, x'3132333435');");
    const QString before = devicedbfixture::snapshot(dir.path()).value(store());
    IOS8CallsDbCore core;
    // open takes the store's path directly; callRecordEntity then reports entity 2 from
    // Z_PRIMARYKEY.
    core.open(store());
    EXPECT_EQ(core.callRecordEntity(), 2);
    core.beginTran();
    _CallRecord known = call(QStringLiteral("zzz"), 50, 4);
    known.unique_id = QStringLiteral("KNOWN");
    // A record with a known unique id returns that row's key, though its address and date differ
    // from the row's.
    EXPECT_EQ(core.mergeCalls(nullptr, &known), 30);
    known.unique_id = QStringLiteral("Zoë-ß");  // digested alike in SQL and here
    EXPECT_EQ(core.mergeCalls(nullptr, &known), 31);
    known.unique_id = QStringLiteral("12345");  // bytes never equal the bound text
    // The text finds no row, so a new one is made and the next merge finds it.
    const qint64 textId = core.mergeCalls(nullptr, &known);
    EXPECT_NE(textId, 29);
    EXPECT_EQ(core.mergeCalls(nullptr, &known), textId);
    // No unique id is set, so one is derived from the record, stored, and found again by the
    // second merge.
    _CallRecord missed = call(QStringLiteral("555"), 978307200 + 100, 0);
    missed.cn = QStringLiteral("de");
    const qint64 id = core.mergeCalls(nullptr, &missed);
    EXPECT_EQ(core.mergeCalls(nullptr, &missed), id);  // found by the derived id
    _CallRecord us = call(QStringLiteral("556"), 978307200 - 10, 5);
    us.country_code = QStringLiteral("310");
    // A preset z_pk becomes the new row's key.
    us.z_pk = 7;
    EXPECT_EQ(core.mergeCalls(nullptr, &us), 7);
    // Runs inside the transaction before commit; the test then expects Z_MAX 33, not the starting
    // 40.
    core.updateMaxPrimaryKey();
    EXPECT_TRUE(core.commitTran());
    core.close();
    // Six rows: 29, 30 and 31 plus three new ones, for the text 12345, for missed and for us.
    EXPECT_EQ(scalar(store(), "select count(*) from ZCALLRECORD"), 6);
    EXPECT_EQ(scalar(store(), "select Z_MAX from Z_PRIMARYKEY where Z_NAME='CallRecord'"), 33);
    EXPECT_EQ(scalar(store(), "select Z_ENT from ZCALLRECORD where Z_PK=7"), 2);
    // Unix 978307190 is stored as -10 seconds since 2001.
    EXPECT_EQ(scalar(store(), "select ZDATE from ZCALLRECORD where Z_PK=7"), -10);
    // country_code 310 is written as ISO code us, while cn de is written as is.
    EXPECT_EQ(text(store(), "select ZISO_COUNTRY_CODE from ZCALLRECORD where Z_PK=7"), QStringLiteral("us"));
    EXPECT_EQ(text(store(), "select ZISO_COUNTRY_CODE from ZCALLRECORD where ZADDRESS='555'"), QStringLiteral("de"));
    const QString uid = text(store(), "select ZUNIQUE_ID from ZCALLRECORD where ZADDRESS='555'");
    // The derived id equals uniqueIdOf and has the 8-4-4-4-12 upper-case hex form.
    EXPECT_EQ(uid, IOS8CallsDbCore::uniqueIdOf(missed));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(uid).hasMatch());
    // Kind 0 stores neither flag; kind 5 stores originated only.
    EXPECT_EQ(scalar(store(), "select ZORIGINATED + 2 * ZANSWERED from ZCALLRECORD where ZADDRESS='555'"), 0);
    EXPECT_EQ(scalar(store(), "select ZORIGINATED + 2 * ZANSWERED from ZCALLRECORD where Z_PK=7"), 1);
    // The merges changed the file's bytes.
    EXPECT_NE(devicedbfixture::snapshot(dir.path()).value(store()), before);
}

// The rewrite of a store happens inside one transaction, so a failure keeps its calls.
TEST_F(CallsTest, StoreDeletesOnlyInsideATransaction) {
    makeStore("INSERT INTO ZCALLRECORD (Z_PK, ZADDRESS, ZDATE, ZUNIQUE_ID) VALUES (1, 'a', 0, 'A');");
    IOS8CallsDbCore core;
    core.open(store());
    // selectAll returns each row keyed by column name.
    const QList<Sqlite3Row> rows = core.selectAll(QStringLiteral("ZCALLRECORD"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("Z_PK")).toLongLong(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("ZDATE")).toDouble(), 0.0);
    // sqlite_master is refused with a runtime_error.
    EXPECT_THROW(core.selectAll(QStringLiteral("sqlite_master")), std::runtime_error);
    // Deleting outside a transaction throws, so a rewrite cannot lose calls without a rollback to
    // fall back on.
    EXPECT_THROW(core.deleteAllCalls(), std::runtime_error);
    core.beginTran();
    core.deleteAllCalls();
    _CallRecord again = call(QStringLiteral("a"), 978307200, 4);
    again.unique_id = QStringLiteral("A");
    again.z_pk = 1;
    // After the delete, a merge with the same unique id and key finds nothing and inserts key 1
    // again.
    EXPECT_EQ(core.mergeCalls(nullptr, &again), 1);  // the deleted row is not found any more
    // The rollback restores the single original row, seen both through the core and over a
    // separate connection.
    core.rollbackTran();
    EXPECT_EQ(core.count(nullptr), 1);
    EXPECT_EQ(scalar(store(), "select count(*) from ZCALLRECORD"), 1);
}

// Loading leaves the backup's files byte for byte and adds none; a reader
// that only loads cannot write.
TEST_F(CallsTest, LoadingChangesNothing) {
    // WAL mode, so a writable open could create or change -wal and -shm files.
    makeStore("PRAGMA journal_mode=WAL; INSERT INTO ZCALLRECORD (Z_PK, ZADDRESS, ZDATE) VALUES (1, 'a', 0);");
    makeBook("PRAGMA journal_mode=WAL; INSERT INTO ABPerson VALUES (1, 'Ann', NULL, NULL);");
    const auto before = devicedbfixture::snapshot(dir.path());
    {
        IOSCallHistoryDb db{QDir(dir.path())};
        EXPECT_EQ(db.load().size(), 1);
        // The connection that load() used was opened without write access.
        EXPECT_FALSE(db.core().isWritable());
        // Checked while the reader lives and again after it is destroyed.
        EXPECT_EQ(devicedbfixture::snapshot(dir.path()), before);
    }
    EXPECT_EQ(devicedbfixture::snapshot(dir.path()), before);
}

}  // namespace
