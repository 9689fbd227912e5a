#pragma once
#include "AbsLocalDb.h"
#include "ICalendarDb.h"

#include <QHash>
#include <QList>
#include <QString>

// The calendars file "calendars.db": tables calendars (unique by name),
// events (by calendar and duplicate key _CalendarEvent::hash) and reminders.
// Start and end are whole Unix seconds, NULL for a null date. Every open adds
// the url column to an older events table.
// Used by one thread at a time; failures throw std::exception, except count().
class LocalCalendarsDb : public AbsLocalDb, public ICalendarDb {
public:
    explicit LocalCalendarsDb(const QString& path);
    ~LocalCalendarsDb() override;

    void open() override;
    // Every calendar by name, with its events and their reminders; calendars
    // without events too.
    QList<_Calendar> load() override;
    // The events of one calendar (in the order SQLite returns them).
    QList<_CalendarEvent> loadEvents(qint64 calendarId, const QString& calendarName);
    // Number of events.
    qint64 count() noexcept;
    // The id of the calendar whose name equals name with ASCII letters in any
    // case, created (with srcId) when there is none.
    qint64 insertCalendar(const QString& name, const QString& srcId);
    // The id of the event in calendarId (0: the calendar of the event's
    // calendarName), stored with its reminders unless an event with the same
    // key is there; *existed (may be null) tells which. Runs in a nested
    // transaction: an exception rolls back the enclosing transaction whole.
    qint64 insertEvent(qint64 calendarId, const _CalendarEvent& event, bool* existed);
    // Deletes the event with its reminders, and its calendar when that holds
    // no event any more.
    void deleteEvent(qint64 id);

private:
    QHash<QString, QString> tables;  // table name -> CREATE statement, from the last open
};
