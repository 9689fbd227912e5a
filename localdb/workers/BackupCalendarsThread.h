#pragma once
// Stores calendar events into a local database inside one transaction, reporting
// through a ProgressForm. Constructed on the page's stack; the page keeps the
// database alive and does not touch it until wait() has returned. A cancel
// rolls back and reports nothing; a failure rolls back and reports the error.
#include "core/Calendar.h"

#include <QThread>

class LocalCalendarsDb;
class ProgressForm;

class BackupCalendarsThread : public QThread {
    Q_OBJECT
public:
    // records is copied.
    BackupCalendarsThread(LocalCalendarsDb* db, const QList<_CalendarEvent>& records, ProgressForm* form, QObject* parent = nullptr);
    ~BackupCalendarsThread() override;

protected:
    void run() override;

private:
    LocalCalendarsDb* db_;
    QList<_CalendarEvent> records_;
    ProgressForm* form_;
};
