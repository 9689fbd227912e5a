#pragma once
// Writes calendar events, each followed by its reminders, into a phone through
// the companion app's "calendars" restore service; the cache ("calendars.db")
// finds or creates the calendar by name and keeps each event once.
#include "AndroidRestoreThread.h"

#include "core/Calendar.h"

#include <QList>

class LocalCalendarsDb;

class AndroidRestoreCalendarsThread : public AndroidRestoreThread {
    Q_OBJECT
public:
    AndroidRestoreCalendarsThread(const AndroidDevice* device, LocalCalendarsDb* db, QList<_CalendarEvent> items,
                                  ProgressForm* progress, QObject* parent);

protected:
    int itemCount() const override { return int(items_.size()); }
    void sendItem(int i) override;
    void storeItem(int i) override;
    QString progressText(int sent, int total) const override;
    QString successText(int sent) const override;

private:
    LocalCalendarsDb* cache_;
    QList<_CalendarEvent> items_;
};
