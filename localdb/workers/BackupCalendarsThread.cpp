#include "BackupCalendarsThread.h"

#include "BackupProgress.h"
#include "localdb/LocalCalendarsDb.h"

BackupCalendarsThread::BackupCalendarsThread(LocalCalendarsDb* db, const QList<_CalendarEvent>& records,
                                             ProgressForm* form, QObject* parent)
    : QThread(parent), db_(db), records_(records), form_(form) {}

BackupCalendarsThread::~BackupCalendarsThread() = default;

void BackupCalendarsThread::run() {
    const qint64 done = backupprogress::storeAll(
        *db_, form_, records_, QString(), QStringLiteral("Events:%1 / %2"), [](const _CalendarEvent&) { return 1; },
        // Calendar id 0: the calendar is found or created by the event's calendar name.
        [this](const _CalendarEvent& event) { db_->insertEvent(0, event, nullptr); });
    if (done >= 0)
        reportSuccess(form_, tr("IDS_SUC_BACKUP_%1_CALENDAR_EVENTS").arg(done));
}
