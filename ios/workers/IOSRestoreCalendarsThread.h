#pragma once
// Puts chosen calendar events on a device: each event is merged into the
// device's cache under the calendar of its name (else the first calendar by
// name) and the new ones are sent, 20 per batch, then their recurrences
// (owned by the ids the device gave the events). An event without a start
// is left out and counted.
#include "IOSSyncRestoreThread.h"

#include "core/Calendar.h"

#include <QList>
#include <QMap>

class CFType;
class LocalCalendarsDb;

class IOSRestoreCalendarsThread : public IOSSyncRestoreThread {
    Q_OBJECT
public:
    IOSRestoreCalendarsThread(IOSDevice* device, LocalCalendarsDb* database, const QList<_CalendarEvent>& events,
                              ProgressForm* form, QObject* parent = nullptr);

    // The event record ("summary" the first line, "location" the rest) sent
    // into the device calendar calendarSrcId.
    static CFType eventRecord(const _CalendarEvent& event, const QString& calendarSrcId);
    // The recurrence record of an event rule owned by the device's event id;
    // empty when the rule has no FREQ.
    static CFType recurrenceRecord(const _CalendarEvent& event, const QString& ownerId);

protected:
    bool prepare() override;
    void restoreBatch(SyncSession& session, int first, int count) override;
    QString successText() const override;

private:
    const _Calendar& calendarOf(const _CalendarEvent& event) const;

    LocalCalendarsDb* calendarsDb;
    QList<_CalendarEvent> events;
    QList<_Calendar> deviceCalendars;
    QMap<QString, _Calendar> calendarsByName;
};
