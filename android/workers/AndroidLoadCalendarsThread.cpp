/*
 * Reads the "calendars" service batch by batch into a CalendarCollector, and writes the database
 * only once the exchange has ended with "$bye:". Each batch runs until an "$end:" line and is
 * acknowledged with "$batch:". The final write is one transaction of calendars, each followed by
 * its events.
 */
#include "AndroidLoadCalendarsThread.h"

#include "android/CalendarCollector.h"
#include "android/backuplines.h"
#include "localdb/LocalCalendarsDb.h"


namespace {
const QString kCalendar = QStringLiteral("$calendar:");
const QString kEvent = QStringLiteral("$event:");
const QString kReminder = QStringLiteral("$reminder:");
const QString kEnd = QStringLiteral("$end:");

// Drops the command prefix and splits the rest on commas: "$event:4,7" gives "4" and "7".
QStringList fieldsAfter(const QString& line, const QString& prefix) {
    return line.mid(prefix.size()).split(QLatin1Char(','));
}
}  // namespace

AndroidLoadCalendarsThread::AndroidLoadCalendarsThread(const AndroidDevice* device, LocalCalendarsDb* db,
                                                       ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), calendars_(db) {}

void AndroidLoadCalendarsThread::load() {
    openService(QStringLiteral("calendars"));
    // The total only feeds the progress report; the loop never stops on it.
    const qint64 total = backuplines::calendarTotal(expectLine(QStringLiteral("$count:")));
    CalendarCollector collector;
    qint64 items = 0;
    while (nextBatch()) {
        for (;;) {
            checkCancelled();
            reportItem(items, total, QString());
            const QString line = readLine();
            if (line.startsWith(kEnd))
                break;
            if (line.startsWith(kCalendar))
                collector.addCalendar(fieldsAfter(line, kCalendar));
            else if (line.startsWith(kEvent))
                collector.addEvent(fieldsAfter(line, kEvent));
            else if (line.startsWith(kReminder))
                collector.addReminder(fieldsAfter(line, kReminder));
            else
                refuse(QStringLiteral("invalid command($end:,$calendar:,$event,$reminder), ") + line);
            // Calendar, event and reminder lines each count as one item.
            ++items;
        }
        send(QStringLiteral("$batch:"));
    }
    send(QStringLiteral("$bye:"));
    beginTransaction();
    for (const _Calendar& calendar : collector.calendars()) {
        // Events attach to the row id the cache returns, not to the phone's calendar id.
        const qint64 rowId = calendars_->insertCalendar(calendar.name, QString());
        for (const _CalendarEvent& event : calendar.events)
            calendars_->insertEvent(rowId, event, nullptr);
    }
    commit();
}
