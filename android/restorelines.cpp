/*
 * Builds the comma-joined payloads that the system sends to restore services, from call, bookmark,
 * calendar event, reminder and playlist records. Each function formats its record's fields in wire
 * order and shares no state with the others.
 */
#include "restorelines.h"

#include "android/simpleprotocol.h"

#include <QDateTime>
#include <QStringList>

namespace {

// For example, -1500 ms gives "-1", not "-2". An invalid time is sent as "0".
QString seconds(const QDateTime& time) {
    // Milliseconds divided by 1000, truncated toward zero.
    return time.isValid() ? QString::number(time.toMSecsSinceEpoch() / 1000) : QStringLiteral("0");
}

QString callType(qint32 flags) {
    switch (flags) {
        case 5: return QStringLiteral("outgoing");
        case 8: return QStringLiteral("rejected");
        case 4: return QStringLiteral("incoming");
        // Any flags other than 4, 5 and 8, including 0, go out as "missed", so a call parsed with
        // an unknown type is restored as missed.
        default: return QStringLiteral("missed");
    }
}

}  // namespace

namespace restorelines {

using simpleprotocol::encodeField;

QString call(const _CallRecord& call) {
    // Unlike the backup line, this one carries no name field, so the duration is the fourth field.
    return QStringList{seconds(call.date), callType(call.flags), encodeField(call.address),
                       QString::number(call.duration)}
        .join(QLatin1Char(','));
}

QString bookmark(const _Bookmark& bookmark) {
    return encodeField(bookmark.title) + QLatin1Char(',') + encodeField(bookmark.url);
}

QString event(const _CalendarEvent& event) {
    // Texts are Base64-encoded and empty when unset. The all-day flag and the reminder count go
    // out as decimal numbers.
    return QStringList{
        encodeField(event.calendarName), seconds(event.start),       seconds(event.end),
        encodeField(event.tz),           encodeField(event.summary), encodeField(event.description),
        QString::number(event.allDay),   encodeField(event.rrule),   QString::number(event.reminders.size())}
        .join(QLatin1Char(','));
}

QString reminder(const _CalendarReminder& reminder) {
    return QString::number(reminder.minutes) + QLatin1Char(',') + QString::number(reminder.method);
}

QString playlist(const _Playlist& playlist) {
    // Members are joined with "/" before Base64, the reverse of parsePlaylist's split. A member
    // containing "/" therefore comes back as two members.
    return encodeField(playlist.name) + QLatin1Char(',') + encodeField(playlist.members.join(QLatin1Char('/')));
}

}  // namespace restorelines
