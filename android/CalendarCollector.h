#pragma once
// The phone's calendars, events and reminders from the lines of the
// "calendars" service, in any order: an event that comes before its calendar,
// or a reminder before its event, waits for it. The phone's ids only link the
// lines. Lines with too few fields are ignored. Not thread-safe; nothing throws.
#include "core/Calendar.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

class CalendarCollector {
public:
    // Fields after "$calendar:": id, two unused, Base64 name (a repeated id
    // renames the calendar).
    void addCalendar(const QStringList& fields);
    // Fields after "$event:": id, calendar id, start and end in Unix seconds,
    // Base64 time zone, summary and description, all-day flag, Base64 rule;
    // read up to the first missing one.
    void addEvent(const QStringList& fields);
    // Fields after "$reminder:": id, event id, minutes, method. It joins the
    // newest event of that id.
    void addReminder(const QStringList& fields);
    // Calendars in ascending phone id, each with its events in arrival order
    // and their reminders; events and reminders whose parent never came are
    // logged and left out.
    QList<_Calendar> calendars() const;

private:
    QMap<qint64, QString> names_;                               // phone calendar id -> name
    QList<_CalendarEvent> events_;                              // arrival order; calendarId is the phone's
    QHash<qint64, qsizetype> eventIndex_;                       // phone event id -> its newest event
    QHash<qint64, QList<_CalendarReminder>> waitingReminders_;  // by phone event id
};
