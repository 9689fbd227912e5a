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

class LocalCalendarsDb;

class AndroidLoadCalendarsThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadCalendarsThread(const AndroidDevice* device, LocalCalendarsDb* db, ProgressForm* progress,
                               QObject* parent);

protected:
    void load() override;

private:
    LocalCalendarsDb* calendars_;
};
