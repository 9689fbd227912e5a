#include "AndroidLoadCalendarsThread.h"

#include "android/simpleprotocol.h"
#include "localdb/LocalCalendarsDb.h"

#include <QDateTime>
#include <QDebug>

namespace {
const QString kCalendar = QStringLiteral("$calendar:");
const QString kEvent = QStringLiteral("$event:");
const QString kReminder = QStringLiteral("$reminder:");
const QString kEnd = QStringLiteral("$end:");

QStringList fieldsAfter(const QString& line, const QString& prefix) {
    return line.mid(prefix.size()).split(QLatin1Char(','));
}
}  // namespace

AndroidLoadCalendarsThread::AndroidLoadCalendarsThread(const AndroidDevice* device, LocalCalendarsDb* db,
                                                       ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), calendars_(db) {}

qint64 AndroidLoadCalendarsThread::totalOf(const QString& countLine) {
    qint64 total = 0;
    for (const QString& part : countLine.mid(QStringLiteral("$count:").size()).split(QLatin1Char(',')))
        total += part.trimmed().toInt();
    return total;
}

void AndroidLoadCalendarsThread::Collector::addCalendar(const QStringList& f) {
    if (f.size() < 4)
        return;
    names_[f[0].toLongLong()] = simpleprotocol::decodeField(f[3]);
}

void AndroidLoadCalendarsThread::Collector::addEvent(const QStringList& f) {
    if (f.size() < 2)
        return;
    _CalendarEvent e(f[0].toLongLong(), f[1].toLongLong(), QString());
    const qsizetype n = f.size();
    if (n > 2)
        e.start = QDateTime::fromSecsSinceEpoch(f[2].toLongLong());
    if (n > 3)
        e.end = QDateTime::fromSecsSinceEpoch(f[3].toLongLong());
    if (n > 4)
        e.tz = simpleprotocol::decodeField(f[4]);
    if (n > 5)
        e.summary = simpleprotocol::decodeField(f[5]);
    if (n > 6)
        e.description = simpleprotocol::decodeField(f[6]);
    if (n > 7)
        e.allDay = f[7].toInt();
    if (n > 8)
        e.rrule = simpleprotocol::decodeField(f[8]);
    e.reminders = waitingReminders_.take(e.id);
    eventIndex_[e.id] = events_.size();
    events_ << e;
}

void AndroidLoadCalendarsThread::Collector::addReminder(const QStringList& f) {
    if (f.size() < 4)
        return;
    _CalendarReminder r(f[0].toLongLong(), f[1].toLongLong());
    r.minutes = f[2].toInt();
    r.method = f[3].toInt();
    const auto it = eventIndex_.constFind(r.eventId);
    if (it != eventIndex_.cend())
        events_[*it].reminders << r;
    else
        waitingReminders_[r.eventId] << r;
}

QList<_Calendar> AndroidLoadCalendarsThread::Collector::calendars() const {
    QMap<qint64, _Calendar> byId;
    for (auto it = names_.cbegin(); it != names_.cend(); ++it)
        byId.insert(it.key(), _Calendar(it.key(), it.value()));
    for (const _CalendarEvent& e : events_) {
        const auto calendar = byId.find(e.calendarId);
        if (calendar == byId.end()) {
            qWarning() << "calendar event" << e.id << "left out: the phone sent no calendar" << e.calendarId;
            continue;
        }
        calendar->events << e;
        calendar->events.last().calendarName = calendar->name;
    }
    for (auto it = waitingReminders_.cbegin(); it != waitingReminders_.cend(); ++it)
        qWarning() << it->size() << "reminder(s) left out: the phone sent no event" << it.key();
    return byId.values();
}

void AndroidLoadCalendarsThread::load() {
    openService(QStringLiteral("calendars"));
    const qint64 total = totalOf(expectLine(QStringLiteral("$count:")));
    Collector collector;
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
            ++items;
        }
        send(QStringLiteral("$batch:"));
    }
    send(QStringLiteral("$bye:"));
    beginTransaction();
    for (const _Calendar& calendar : collector.calendars()) {
        const qint64 rowId = calendars_->insertCalendar(calendar.name, QString());
        for (const _CalendarEvent& event : calendar.events)
            calendars_->insertEvent(rowId, event, nullptr);
    }
    commit();
}
