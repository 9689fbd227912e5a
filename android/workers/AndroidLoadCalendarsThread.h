#pragma once
// Fills a phone's calendar cache ("calendars.db") from the companion app's
// "calendars" service: "$calendar:", "$event:" and "$reminder:" lines in any
// order. Everything is gathered in memory and written in one transaction
// after the phone's last line (and the system's "$bye:"): calendars in
// ascending phone id, each with its events in arrival order. An event that
// comes before its calendar, or a reminder before its event, waits for it;
// one whose parent never comes is logged and left out. The phone's ids only
// link the lines; the cache gives its own.
#include "AndroidLoadThread.h"

#include "core/Calendar.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

class LocalCalendarsDb;

class AndroidLoadCalendarsThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadCalendarsThread(const AndroidDevice* device, LocalCalendarsDb* db, ProgressForm* progress,
                               QObject* parent);

    // The sum of the comma-separated numbers after "$count:" (a part that is
    // not a number counts 0).
    static qint64 totalOf(const QString& countLine);

    // The phone's calendars, events and reminders as the lines arrive.
    class Collector {
    public:
        void addCalendar(const QStringList& fields);
        void addEvent(const QStringList& fields);
        void addReminder(const QStringList& fields);
        // Calendars in ascending phone id, each with its events in arrival
        // order and their reminders; events and reminders without a parent
        // are logged.
        QList<_Calendar> calendars() const;

    private:
        QMap<qint64, QString> names_;              // phone calendar id -> name
        QList<_CalendarEvent> events_;             // arrival order; calendarId is the phone's
        QHash<qint64, qsizetype> eventIndex_;      // phone event id -> its newest event
        QHash<qint64, QList<_CalendarReminder>> waitingReminders_;  // by phone event id
    };

protected:
    void load() override;

private:
    LocalCalendarsDb* calendars_;
};
