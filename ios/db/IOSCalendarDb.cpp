/*
 * Reads a backup's calendar database into calendars with their events. load runs one joined query
 * over items that pass the birthday, entity_type and availability filter, in row order, and groups
 * them into a map keyed by calendar id. For each item it makes two more queries: its first
 * recurrence row and its location titles through locationTitles. count applies the same item
 * filter without the calendar join.
 */
#include "IOSCalendarDb.h"

#include "core/epochtime.h"
#include "devicedb.h"
#include "ios/backup/BackupManifest.h"

#include <QMap>
#include <QTimeZone>

IOSCalendarDb::IOSCalendarDb(BackupManifest* manifest, const QDir& folder) : manifest(manifest), folder(folder) {}

IOSCalendarDb::~IOSCalendarDb() = default;

void IOSCalendarDb::open() {
    if (!database.isOpen())
        devicedb::openBackupFile(database, folder, manifest->calendarNode(), "Cannot find Calendar.sqlitedb");
}

qint64 IOSCalendarDb::count() {
    open();
    Sqlite3Cursor c = database.queryThrow(
        "select count(*) from calendaritem where (birthday_id <= 0 or birthday_id is null) and entity_type=2 "
        "and availability=0");
    return c.moveNext() ? c.getInt64(0) : 0;
}

QStringList IOSCalendarDb::locationTitles(qint64 itemId) {
    QStringList titles;
    Sqlite3Cursor c =
        database.queryThrow(Sqlite3Sql("select title from Location where item_owner_id=?").addInt64Param(itemId));
    while (c.moveNext())
        titles << c.getText(0);
    return titles;
}

namespace {

QString recurrenceRule(int frequency, int interval) {
    static const char* const kFrequencies[] = {"FREQ=DAILY", "FREQ=WEEKLY", "FREQ=MONTHLY", "FREQ=YEARLY"};
    // Frequencies 1 to 4 pick a FREQ part and an interval above 0 is added after it, so frequency
    // 2 with interval 3 gives "FREQ=WEEKLY;INTERVAL=3".
    QString rule = frequency >= 1 && frequency <= 4 ? QString::fromLatin1(kFrequencies[frequency - 1]) : QString();
    if (interval > 0)
        rule += QStringLiteral(";INTERVAL=%1").arg(interval);
    return rule;
}

// The wall-clock time of a stored instant in the item's zone. A floating
// item ("_float", as all-day items are kept) holds its wall-clock time as if
// it were UTC.
QDateTime wallClock(const QDateTime& at, const QString& zone) {
    const QTimeZone named = epochtime::namedZone(zone);
    // A zone name that gives no valid zone falls back to UTC, so the instant's UTC fields are
    // taken as the wall-clock time.
    return at.toTimeZone(named.isValid() ? named : QTimeZone::utc());
}

}  // namespace

QList<_Calendar> IOSCalendarDb::load() {
    open();
    QMap<qint64, _Calendar> calendars;
    Sqlite3Cursor c = database.queryThrow(
        "select i.rowid, i.calendar_id, c.title as calendar, i.summary, i.description, i.start_tz, i.start_date, "
        "i.end_date, i.all_day, i.url from calendaritem as i inner join calendar as c on i.calendar_id=c.rowid "
        "and (i.birthday_id <= 0 or i.birthday_id is null) and i.entity_type=2 and i.availability=0 "
        "order by i.rowid");
    while (c.moveNext()) {
        const qint64 itemId = c.getInt64(0);
        const qint64 calendarId = c.getInt64(1);
        const QString calendarName = c.getText(2);
        // The first item of a calendar makes its entry, named from that row; the map keeps
        // calendars in ascending id, the order values() returns.
        auto cal = calendars.find(calendarId);
        if (cal == calendars.end())
            cal = calendars.insert(calendarId, _Calendar(calendarId, calendarName));
        _CalendarEvent e(itemId, calendarId, calendarName);
        e.allDay = c.getInt(QStringLiteral("all_day"));
        e.start = epochtime::fromAppleSeconds(c.getInt64(QStringLiteral("start_date")));
        e.end = epochtime::fromAppleSeconds(c.getInt64(QStringLiteral("end_date")));
        e.tz = c.getText(QStringLiteral("start_tz"));
        // Only all-day events get wall-clock start and end, and both ends are read in the item's
        // start zone.
        if (e.allDay != 0)
            e.setAllDayWallClock(wallClock(e.start, e.tz), wallClock(e.end, e.tz));
        e.summary = c.getText(QStringLiteral("summary"));
        e.description = c.getText(QStringLiteral("description"));
        e.url = c.getText(QStringLiteral("url"));
        // One event per item, whatever number of recurrence rows it has: the first one's rule.
        Sqlite3Cursor r = database.queryThrow(
            Sqlite3Sql("select frequency, interval from recurrence where owner_id=? order by rowid limit 1")
                .addInt64Param(itemId));
        e.rrule = r.moveNext() ? recurrenceRule(r.getInt(0), r.getInt(1)) : QString();
        const QStringList locations = locationTitles(itemId);
        // Non-empty titles go on new lines after the summary and the result is trimmed, so summary
        // "Lunch" with locations "Cafe" and "" becomes "Lunch\nCafe", and an empty summary does
        // not begin with a newline.
        if (!locations.isEmpty()) {
            for (const QString& title : locations)
                if (!title.isEmpty())
                    e.summary += QLatin1Char('\n') + title;
            e.summary = e.summary.trimmed();
        }
        cal->events.append(e);
    }
    return calendars.values();
}
