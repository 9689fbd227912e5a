#pragma once
// Mirrors the device's calendars, events and recurrence rules
// ("com.apple.Calendars") into its cache "calendars.db". Record ids read
// "<entity>/<row>": 1 calendar, 2 event, 5 recurrence; events and rules are
// joined to their owners only after every record has arrived.
#include "IOSSyncLoadThread.h"

class LocalCalendarsDb;

class IOSLoadCalendarsThread : public IOSSyncLoadThread {
    Q_OBJECT
public:
    IOSLoadCalendarsThread(IOSDevice* device, LocalCalendarsDb* database, ProgressForm* form,
                           QObject* parent = nullptr);

    // The rule text of a recurrence record: "FREQ=<F>" with ";INTERVAL=<n>"
    // when the interval is above 0; empty when the frequency is none of
    // daily, weekly, monthly, yearly (any letter case), since an interval
    // alone is no rule.
    static QString recurrenceRule(const QString& frequency, int interval);

protected:
    QString status() const override;
    void store(const QList<CFType>& batches) override;

private:
    LocalCalendarsDb* calendars;
};
