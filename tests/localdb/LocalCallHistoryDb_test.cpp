#include "localdb/LocalCallHistoryDb.h"

#include "TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace {

class CallsFile : public LocalCallHistoryDb {
public:
    using LocalCallHistoryDb::LocalCallHistoryDb;
    Sqlite3DB& connection() {
        ensureOpen();
        return db;
    }
};

_CallRecord call(const char* address, const QDateTime& date, int flags, int duration = 10) {
    _CallRecord c;
    c.address = QString::fromLatin1(address);
    c.date = date;
    c.flags = flags;
    c.duration = duration;
    return c;
}

const QDateTime kT = QDateTime(QDate(2021, 6, 1), QTime(9, 15, 30), Qt::UTC);

class LocalCallHistoryDbTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("calls.db")); }
    QTemporaryDir dir;
};

TEST_F(LocalCallHistoryDbTest, EveryFieldRoundTripsNewestFirst) {
    CallsFile db(path());
    _CallRecord full = call("+4930123", kT, 5, 61);
    full.name = QStringLiteral("Anna");
    full.country_code = QStringLiteral("262");
    full.network_code = QStringLiteral("01");
    full.read = 0;
    full.assisted = 1;
    full.face_time_data = QByteArray("\x00\x01\x02", 3);
    full.originalAddress = QStringLiteral("030123");
    full.answered = 0;
    full.call_type = 8;
    full.availability = 2;
    full.device_id = QStringLiteral("dev");
    full.cn = QStringLiteral("de");
    full.unique_id = QStringLiteral("U-1");
    full.person = QStringLiteral("p");
    const qint64 id = db.insertCall(full);
    db.insertCall(call("old", QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC), 4));
    db.insertCall(call("future", QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC), 8));
    db.insertCall(call("undated", QDateTime(), 4));

    const QList<_CallRecord> calls = db.load();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].address, QStringLiteral("future"));
    EXPECT_EQ(calls[0].date.date().year(), 2100);
    EXPECT_EQ(calls[1].id, id);
    EXPECT_EQ(calls[2].date.date().year(), 1960);
    EXPECT_EQ(calls[3].address, QStringLiteral("undated"));
    EXPECT_FALSE(calls[3].date.isValid());
    const _CallRecord& b = calls[1];
    EXPECT_EQ(b.date, kT);
    EXPECT_EQ(b.duration, 61);
    EXPECT_EQ(b.flags, 5);
    EXPECT_EQ(b.name, full.name);
    EXPECT_EQ(b.country_code, full.country_code);
    EXPECT_EQ(b.network_code, full.network_code);
    EXPECT_EQ(b.read, 0);
    EXPECT_EQ(b.assisted, 1);
    EXPECT_EQ(b.face_time_data, full.face_time_data);
    EXPECT_EQ(b.originalAddress, full.originalAddress);
    EXPECT_EQ(b.answered, 0);
    EXPECT_EQ(b.call_type, 8);
    EXPECT_EQ(b.availability, 2);
    EXPECT_EQ(b.device_id, full.device_id);
    EXPECT_EQ(b.cn, full.cn);
    EXPECT_EQ(b.unique_id, full.unique_id);
    EXPECT_EQ(b.person, full.person);
    EXPECT_EQ(db.count(), 4);
}

// A file's seconds beyond what a date holds read as no date, and the call stays.
TEST_F(LocalCallHistoryDbTest, SecondsBeyondADateReadAsNone) {
    CallsFile db(path());
    const struct {
        const char* address;
        qint64 seconds;
        bool dated;
    } cases[] = {{"largest", std::numeric_limits<qint64>::max(), false},
                 {"smallest", std::numeric_limits<qint64>::min(), false},
                 {"lastInside", std::numeric_limits<qint64>::max() / 1000, true},
                 {"firstBeyond", std::numeric_limits<qint64>::max() / 1000 + 1, false},
                 {"firstInsideBelow", std::numeric_limits<qint64>::min() / 1000, true},
                 {"firstBeyondBelow", std::numeric_limits<qint64>::min() / 1000 - 1, false}};
    for (const auto& c : cases) {
        const qint64 id = db.insertCall(call(c.address, kT, 4));
        db.connection().executeThrow(
            Sqlite3Sql("update call set date=? where _id=?").addInt64Param(c.seconds).addInt64Param(id));
    }
    QMap<QString, QDateTime> dates;
    for (const _CallRecord& r : db.load())
        dates.insert(r.address, r.date);
    ASSERT_EQ(dates.size(), std::size(cases));
    for (const auto& c : cases) {
        EXPECT_EQ(dates[QLatin1String(c.address)].isValid(), c.dated) << c.address;
        if (c.dated)
            EXPECT_EQ(dates[QLatin1String(c.address)].toSecsSinceEpoch(), c.seconds) << c.address;
    }
}

TEST_F(LocalCallHistoryDbTest, DuplicatesAreTheSameSecondAddressAndKind) {
    CallsFile db(path());
    const qint64 id = db.insertCall(call("123", kT, 4, 10));
    EXPECT_EQ(db.insertCall(call("123", kT.addMSecs(400), 4, 99)), id);
    EXPECT_NE(db.insertCall(call("123", kT, 5, 10)), id);
    EXPECT_NE(db.insertCall(call("123", kT.addSecs(1), 4, 10)), id);
    EXPECT_EQ(db.count(), 3);
}

TEST_F(LocalCallHistoryDbTest, UnknownKindsReadAsZero) {
    CallsFile db(path());
    db.insertCall(call("1", kT, 1));
    EXPECT_EQ(db.load().value(0).flags, 0);
}

TEST_F(LocalCallHistoryDbTest, SevenColumnFileGainsTheLaterColumnsInOrder) {
    {
        Sqlite3DB old;
        old.openThrow(path(), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        old.executeThrow("CREATE TABLE call (_id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER,"
                         " duration INTEGER, flags INTEGER, person TEXT, hash TEXT)");
        old.executeThrow("insert into call(address,date,duration,flags) values('555',1600000000,3,5)");
    }
    CallsFile db(path());
    const _CallRecord r = db.load().value(0);
    EXPECT_EQ(r.address, QStringLiteral("555"));
    EXPECT_EQ(r.answered, 1);
    EXPECT_EQ(r.call_type, 1);
    EXPECT_EQ(r.availability, 0);
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.assisted, 0);
    QStringList order;
    Sqlite3Cursor c = db.connection().queryThrow("select name, ifnull(dflt_value,'') as d from pragma_table_info('call') order by cid");
    while (c.moveNext())
        order << c.getText(QStringLiteral("name")) + QLatin1Char('=') + c.getText(QStringLiteral("d"));
    EXPECT_EQ(order, (QStringList{"_id=", "address=", "date=", "duration=", "flags=", "person=", "hash=", "name=",
                                  "country_code=", "network_code=", "read=", "assisted=", "face_time_data=",
                                  "originalAddress=", "answered='1'", "call_type=1", "availability=0", "device_id=",
                                  "cn=", "unique_id="}));
}

// An upgrade that fails leaves the file closed: every later use retries it
// afresh instead of failing later with "no column".
TEST_F(LocalCallHistoryDbTest, AFailedUpgradeLeavesTheFileClosed) {
    {
        Sqlite3DB old;
        old.openThrow(path(), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        old.executeThrow("CREATE TABLE base (_id INTEGER PRIMARY KEY, address TEXT, date INTEGER, duration INTEGER,"
                         " flags INTEGER)");
        // A view takes no new column.
        old.executeThrow("CREATE VIEW call AS SELECT * FROM base");
    }
    CallsFile db(path());
    EXPECT_ANY_THROW(db.open());
    EXPECT_FALSE(db.isOpen());
    EXPECT_ANY_THROW(db.insertCall(call("555", kT, 1)));
    EXPECT_FALSE(db.isOpen());
}

TEST_F(LocalCallHistoryDbTest, DeletingCallsAndTheFile) {
    CallsFile db(path());
    db.insertCall(call("1", kT, 4));
    db.connection().executeThrow("insert into call(_id,address,date,flags) values(5000000001,'big',1,4)");
    db.deleteCall(5000000001);  // an id beyond 32 bits names its own row, not another
    EXPECT_EQ(db.count(), 1);
    EXPECT_NO_THROW(db.deleteCall(705032705));  // 5000000001 cut to 32 bits
    EXPECT_EQ(db.count(), 1);
    db.deleteDatabase();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_NO_THROW(db.deleteDatabase());  // already gone
    EXPECT_TRUE(db.load().isEmpty());
}

}  // namespace
