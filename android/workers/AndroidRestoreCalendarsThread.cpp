/*
 * Restores calendar events by index for the restore frame: each event is sent as one "$event:"
 * line followed by its "$reminder:" lines and, once handled, inserted into the calendars cache.
 */
#include "AndroidRestoreCalendarsThread.h"

#include "android/restorelines.h"
#include "localdb/LocalCalendarsDb.h"

AndroidRestoreCalendarsThread::AndroidRestoreCalendarsThread(const AndroidDevice* device, LocalCalendarsDb* db,
                                                             QList<_CalendarEvent> items, ProgressForm* progress,
                                                             QObject* parent)
    : AndroidRestoreThread(device, db, progress, parent, QStringLiteral("calendars")), cache_(db),
      items_(std::move(items)) {}

void AndroidRestoreCalendarsThread::sendItem(int i) {
    // The reminders travel with their event and are not items of their own.
    const _CalendarEvent& event = items_.at(i);
    // The event line goes first so that each following reminder line attaches to it.
    send(QStringLiteral("$event:"), restorelines::event(event), false);
    for (const _CalendarReminder& reminder : event.reminders)
        send(QStringLiteral("$reminder:"), restorelines::reminder(reminder), false);
}

// One item is one event; its reminders count neither in itemCount nor in the progress text.
void AndroidRestoreCalendarsThread::storeItem(int i) { cache_->insertEvent(0, items_.at(i), nullptr); }

QString AndroidRestoreCalendarsThread::progressText(int sent, int total) const {
    return tr("Events:%1 / %2").arg(sent).arg(total);
}

QString AndroidRestoreCalendarsThread::successText(int sent) const {
    return tr("IDS_EXPORT_CALENDAR_EVENTS_TO_ANDROID_SUC_%1").arg(sent);
}
