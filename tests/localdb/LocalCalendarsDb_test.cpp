#include "localdb/LocalCalendarsDb.h"

#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CalendarFile : public LocalCalendarsDb {
public:
    using LocalCalendarsDb::LocalCalendarsDb;
    Sqlite3DB& connection() {
        ensureOpen();
        return db;
    }
    qint64 value(const QString& sql) {
        Sqlite3Cursor c = connection().queryThrow(sql);
        return c.moveNext() ? c.getInt64(0) : -1;
    }
};

_CalendarEvent event(const QString& calendar, const QDateTime& start, const QString& summary) {
    _CalendarEvent e(0, 0, calendar);
    e.start = start;
    e.end = start.isValid() ? start.addSecs(3600) : QDateTime();
    e.summary = summary;
    e.tz = QStringLiteral("Europe/Berlin");
    e.url = QStringLiteral("https://example.org/e");
    return e;
}

const QDateTime kNoon = QDateTime(QDate(2020, 3, 4), QTime(12, 0), Qt::UTC);

class LocalCalendarsDbTest : public ::testing::Test {
protected:
    LocalCalendarsDbTest() : db(dir.filePath(QStringLiteral("calendars.db"))) {}
    QTemporaryDir dir;
    CalendarFile db;
};

TEST_F(LocalCalendarsDbTest, AnEventIsStoredOncePerCalendar) {
    _CalendarEvent e = event(QStringLiteral("Work"), kNoon, QStringLiteral("Meeting\nRoom 4"));
    e.reminders << _CalendarReminder();
    e.reminders[0].minutes = 15;
    e.reminders[0].method = 1;
    bool existed = true;
    const qint64 id = db.insertEvent(0, e, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(db.insertEvent(0, event(QStringLiteral("WORK"), kNoon, QStringLiteral("Meeting\nother room")), &existed), id);
    EXPECT_TRUE(existed);
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from reminders")), 1);
    EXPECT_NE(db.insertEvent(0, event(QStringLiteral("Home"), kNoon, QStringLiteral("Meeting")), nullptr), id);
    EXPECT_EQ(db.count(), 2);
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from calendars where src_id=''")), 2);
    // "_" in a name is a letter, not a wildcard.
    const qint64 ab = db.insertCalendar(QStringLiteral("a_b"), QStringLiteral("s"));
    EXPECT_NE(db.insertCalendar(QStringLiteral("axb"), QString()), ab);
    EXPECT_EQ(db.insertCalendar(QStringLiteral("A_B"), QString()), ab);

    const QList<_Calendar> cals = db.load();
    ASSERT_EQ(cals.size(), 4);
    EXPECT_EQ(cals[0].name, QStringLiteral("Home"));
    EXPECT_EQ(cals[1].name, QStringLiteral("Work"));
    EXPECT_TRUE(cals[2].events.isEmpty());
    const _CalendarEvent& back = cals[1].events.value(0);
    EXPECT_EQ(back.summary, QStringLiteral("Meeting\nRoom 4"));
    EXPECT_EQ(back.tz, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(back.url, QStringLiteral("https://example.org/e"));
    EXPECT_EQ(back.calendarId, cals[1].id);
    ASSERT_EQ(back.reminders.size(), 1);
    EXPECT_EQ(back.reminders[0].minutes, 15);
    EXPECT_EQ(back.reminders[0].eventId, back.id);
}

struct TimeCase { const char* name; QDateTime start; };
class EventTimes : public LocalCalendarsDbTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(EventTimes, RoundTrip) {
    const QDateTime start = GetParam().start;
    const qint64 id = db.insertEvent(0, event(QStringLiteral("C"), start, QStringLiteral("s")), nullptr);
    const _CalendarEvent back = db.load().value(0).events.value(0);
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.start.isValid(), start.isValid());
    if (start.isValid()) {
        EXPECT_EQ(back.start.toSecsSinceEpoch(), start.toSecsSinceEpoch());
        EXPECT_EQ(back.end.toSecsSinceEpoch(), start.toSecsSinceEpoch() + 3600);
    } else {
        EXPECT_EQ(db.value(QStringLiteral("select count(*) from events where start_date is null and end_date is null")), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dates, EventTimes,
    ::testing::Values(TimeCase{"ordinary", kNoon},
                      TimeCase{"before1970", QDateTime(QDate(1955, 7, 1), QTime(8, 30), Qt::UTC)},
                      TimeCase{"after2038", QDateTime(QDate(2050, 1, 2), QTime(3, 4, 5), Qt::UTC)},
                      TimeCase{"justAfter2038Limit", QDateTime::fromSecsSinceEpoch(qint64(INT32_MAX) + 1, Qt::UTC)},
                      TimeCase{"none", QDateTime()}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(LocalCalendarsDbTest, ZeroInAnOlderFileMeansNoDate) {
    db.insertEvent(0, event(QStringLiteral("C"), kNoon, QStringLiteral("s")), nullptr);
    db.connection().executeThrow("update events set start_date=0");
    EXPECT_FALSE(db.load().value(0).events.value(0).start.isValid());
}

TEST_F(LocalCalendarsDbTest, DeleteEventRemovesOnlyTheCalendarItEmptied) {
    const qint64 a = db.insertEvent(0, event(QStringLiteral("A"), kNoon, QStringLiteral("1")), nullptr);
    const qint64 b1 = db.insertEvent(0, event(QStringLiteral("B"), kNoon, QStringLiteral("2")), nullptr);
    db.insertEvent(0, event(QStringLiteral("B"), kNoon, QStringLiteral("3")), nullptr);
    db.insertCalendar(QStringLiteral("Empty"), QString());
    db.deleteEvent(b1);
    EXPECT_EQ(db.load().size(), 3);
    db.deleteEvent(a);
    QStringList names;
    for (const _Calendar& c : db.load())
        names << c.name;
    EXPECT_EQ(names, (QStringList{"B", "Empty"}));
    EXPECT_NO_THROW(db.deleteEvent(12345));
    EXPECT_EQ(db.load().size(), 2);
}

TEST_F(LocalCalendarsDbTest, OlderFileGainsTheUrlColumn) {
    const QString path = dir.filePath(QStringLiteral("old.db"));
    {
        Sqlite3DB old;
        old.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        old.executeThrow("CREATE TABLE calendars (_id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, dev_id TEXT, src_id TEXT)");
        old.executeThrow("CREATE TABLE events (_id INTEGER PRIMARY KEY AUTOINCREMENT, calendar_id INTEGER NOT NULL, tz TEXT,"
                         " create_date INTEGER, start_date INTEGER, end_date INTEGER, summary TEXT, description TEXT,"
                         " rrule TEXT, all_day INTEGER, dev_id TEXT, src_id TEXT, hash TEXT)");
        old.executeThrow("CREATE TABLE reminders (_id INTEGER PRIMARY KEY AUTOINCREMENT, event_id INTEGER NOT NULL,"
                         " minutes INTEGER, method INTEGER, dev_id TEXT, src_id TEXT)");
        old.executeThrow("insert into calendars(name) values('Old')");
        old.executeThrow("insert into events(calendar_id,start_date,summary) values(1,1600000000,'kept')");
    }
    CalendarFile upgraded(path);
    EXPECT_EQ(upgraded.count(), 1);
    const QHash<QString, _SqliteCol> cols = upgraded.connection().tbInfo(QStringLiteral("events"));
    EXPECT_TRUE(cols.contains(QStringLiteral("url")));
    const _CalendarEvent e = upgraded.load().value(0).events.value(0);
    EXPECT_EQ(e.summary, QStringLiteral("kept"));
    EXPECT_TRUE(e.url.isEmpty());
    EXPECT_EQ(e.start.toSecsSinceEpoch(), 1600000000);
}

// An upgrade that fails leaves the file closed: every later use retries it
// afresh instead of working on a file without the column.
TEST_F(LocalCalendarsDbTest, AFailedUpgradeLeavesTheFileClosed) {
    const QString path = dir.filePath(QStringLiteral("old.db"));
    {
        Sqlite3DB old;
        old.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        old.executeThrow("CREATE TABLE calendars (_id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, dev_id TEXT, src_id TEXT)");
        old.executeThrow("CREATE TABLE base (_id INTEGER PRIMARY KEY, calendar_id INTEGER, summary TEXT)");
        // A view takes no new column.
        old.executeThrow("CREATE VIEW events AS SELECT * FROM base");
    }
    CalendarFile broken(path);
    EXPECT_ANY_THROW(broken.open());
    EXPECT_FALSE(broken.isOpen());
    EXPECT_ANY_THROW(broken.insertCalendar(QStringLiteral("New"), QString()));
    EXPECT_FALSE(broken.isOpen());
}

TEST_F(LocalCalendarsDbTest, CountIsEventsNotCalendars) {
    db.insertCalendar(QStringLiteral("Only"), QString());
    EXPECT_EQ(db.count(), 0);
    db.deleteDatabase();
    EXPECT_TRUE(db.load().isEmpty());
}

}  // namespace
