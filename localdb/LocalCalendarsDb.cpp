#include "LocalCalendarsDb.h"

#include "localdbtime.h"

#include "platform/sqlite/TransactionGuard.h"

namespace {

// Dates of files written before NULL dates: 0 stood for "no date".
QDateTime readEventTime(const Sqlite3Cursor& c, const QString& column) {
    if (!c.isNull(column) && c.getInt64(column) == 0)
        return QDateTime();
    return localdbtime::readSeconds(c, column);
}

// Earlier versions stored an all-day event from an iPhone's synchronisation
// at the computer's own midnight, and every other one at midnight UTC.
// Seconds at midnight UTC are read in UTC, all others in the computer's zone:
// an offset is never a whole number of days, so the two cannot meet, and the
// computer's zone is the one those rows were written in.
Qt::TimeSpec allDayZone(const QDateTime& stored) {
    return stored.isValid() && stored.toSecsSinceEpoch() % 86400 == 0 ? Qt::UTC : Qt::LocalTime;
}

// The key an earlier version gave an all-day event from an iPhone's
// synchronisation, stored at the computer's midnight of its first day.
QString computerMidnightKey(const _CalendarEvent& event) {
    _CalendarEvent asStored = event;
    asStored.start = QDateTime(event.firstDay(), QTime(0, 0), Qt::LocalTime);
    return QString::fromLatin1(asStored.hash());
}

}  // namespace

LocalCalendarsDb::LocalCalendarsDb(const QString& path) : AbsLocalDb(path) {}

LocalCalendarsDb::~LocalCalendarsDb() = default;

void LocalCalendarsDb::open() {
    if (db.isOpen())
        return;
    openOrCreate(QStringLiteral(":/res/local_calendars_db.sql"), [this] {
        tables.clear();
        Sqlite3Cursor c = db.queryThrow("select * from sqlite_master where type='table'");
        while (c.moveNext())
            tables.insert(c.getText(QStringLiteral("name")), c.getText(QStringLiteral("sql")));
        if (!tables.value(QStringLiteral("events")).contains(QLatin1String("url TEXT"), Qt::CaseInsensitive))
            db.executeThrow("ALTER TABLE events ADD COLUMN url TEXT;");
    });
}

qint64 LocalCalendarsDb::count() noexcept { return countRows("select count(*) from events"); }

qint64 LocalCalendarsDb::insertCalendar(const QString& name, const QString& srcId) {
    ensureOpen();
    // The match of LIKE on the escaped name, but not LIKE: SQLite prepares a
    // statement whose LIKE pattern is a parameter anew at every new value.
    Sqlite3Sql find("select _id from calendars where name = ? collate nocase");
    find.addTextParam(name);
    Sqlite3Cursor c = db.queryThrow(find);
    if (c.moveNext() && c.getInt64(0) != 0)
        return c.getInt64(0);
    Sqlite3Sql insert("insert into calendars(name,src_id) values(?,?)");
    insert.addTextParam(name).addTextParam(srcId);
    db.executeThrow(insert);
    return db.lastInsertId();
}

qint64 LocalCalendarsDb::insertEvent(qint64 calendarId, const _CalendarEvent& event, bool* existed) {
    ensureOpen();
    TransactionGuard tx(db);
    if (calendarId == 0)
        calendarId = insertCalendar(event.calendarName, QString());
    const QString key = QString::fromLatin1(event.hash());
    // An all-day event is also found under the key an earlier version gave
    // it. "+calendar_id" keeps the lookup on the hash index: with two keys the
    // planner would otherwise walk the calendar's whole index.
    Sqlite3Sql find("select _id from events where +calendar_id=? and hash in (?,?) and (hash=? or all_day<>0)");
    find.addInt64Param(calendarId)
        .addTextParam(key)
        .addTextParam(event.allDay != 0 ? computerMidnightKey(event) : key)
        .addTextParam(key);
    Sqlite3Cursor c = db.queryThrow(find);
    if (c.moveNext() && c.getInt64(0) != 0) {
        const qint64 id = c.getInt64(0);
        tx.commit();
        if (existed)
            *existed = true;
        return id;
    }
    Sqlite3Sql insert(
        "insert into events(calendar_id,tz,start_date,end_date,summary,description,rrule,all_day,hash,src_id,url)"
        " values(?,?,?,?,?,?,?,?,?,?,?)");
    insert.addInt64Param(calendarId).addTextParam(event.tz);
    localdbtime::bindSeconds(insert, event.start);
    localdbtime::bindSeconds(insert, event.end);
    insert.addTextParam(event.summary)
        .addTextParam(event.description)
        .addTextParam(event.rrule)
        .addIntParam(event.allDay)
        .addTextParam(key)
        .addTextParam(event.srcId)
        .addTextParam(event.url);
    db.executeThrow(insert);
    const qint64 id = db.lastInsertId();
    for (const _CalendarReminder& r : event.reminders) {
        Sqlite3Sql rem("insert into reminders(event_id,minutes,method,src_id) values(?,?,?,?)");
        rem.addInt64Param(id).addIntParam(r.minutes).addIntParam(r.method).addTextParam(r.srcId);
        db.executeThrow(rem);
    }
    tx.commit();
    if (existed)
        *existed = false;
    return id;
}

QList<_Calendar> LocalCalendarsDb::load() {
    ensureOpen();
    QList<_Calendar> calendars;
    Sqlite3Cursor c = db.queryThrow("select * from calendars order by name asc");
    while (c.moveNext()) {
        _Calendar cal(c.getInt64(QStringLiteral("_id")), c.getText(QStringLiteral("name")));
        cal.srcId = c.getText(QStringLiteral("src_id"));
        calendars.append(cal);
    }
    for (_Calendar& cal : calendars)
        cal.events = loadEvents(cal.id, cal.name);
    return calendars;
}

QList<_CalendarEvent> LocalCalendarsDb::loadEvents(qint64 calendarId, const QString& calendarName) {
    ensureOpen();
    QList<_CalendarEvent> events;
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select * from events where calendar_id=?").addInt64Param(calendarId));
    while (c.moveNext()) {
        _CalendarEvent e(c.getInt64(QStringLiteral("_id")), calendarId, calendarName);
        e.tz = c.getText(QStringLiteral("tz"));
        e.start = readEventTime(c, QStringLiteral("start_date"));
        e.end = readEventTime(c, QStringLiteral("end_date"));
        e.summary = c.getText(QStringLiteral("summary"));
        e.description = c.getText(QStringLiteral("description"));
        e.rrule = c.getText(QStringLiteral("rrule"));
        e.allDay = c.getInt(QStringLiteral("all_day"));
        if (e.allDay != 0) {
            const Qt::TimeSpec zone = allDayZone(e.start.isValid() ? e.start : e.end);
            e.setAllDayWallClock(e.start.toTimeSpec(zone), e.end.toTimeSpec(zone));
        }
        e.srcId = c.getText(QStringLiteral("src_id"));
        e.url = c.getText(QStringLiteral("url"));
        events.append(e);
    }
    for (_CalendarEvent& e : events) {
        Sqlite3Cursor r = db.queryThrow(Sqlite3Sql("select * from reminders where event_id=?").addInt64Param(e.id));
        while (r.moveNext()) {
            _CalendarReminder rem(r.getInt64(QStringLiteral("_id")), e.id);
            rem.minutes = r.getInt(QStringLiteral("minutes"));
            rem.method = r.getInt(QStringLiteral("method"));
            rem.srcId = r.getText(QStringLiteral("src_id"));
            e.reminders.append(rem);
        }
    }
    return events;
}

void LocalCalendarsDb::deleteEvent(qint64 id) {
    ensureOpen();
    TransactionGuard tx(db);
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select calendar_id from events where _id=?").addInt64Param(id));
    const bool found = c.moveNext();
    const qint64 calendarId = found ? c.getInt64(0) : 0;
    c = Sqlite3Cursor();
    db.executeThrow(Sqlite3Sql("delete from reminders where event_id=?").addInt64Param(id));
    db.executeThrow(Sqlite3Sql("delete from events where _id=?").addInt64Param(id));
    if (found) {
        Sqlite3Sql drop("delete from calendars where _id=? and not exists (select 1 from events where calendar_id=?)");
        drop.addInt64Param(calendarId).addInt64Param(calendarId);
        db.executeThrow(drop);
    }
    tx.commit();
}
