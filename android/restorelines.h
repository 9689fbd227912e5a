#pragma once
// Payloads of the item lines the system sends to the companion app's
// "restore" services (after their command). Texts travel as Base64 of their
// UTF-8 (an empty text gives an empty field), dates as whole Unix seconds,
// numbers in decimal. Pure functions; any thread.
#include "core/Bookmark.h"
#include "core/Calendar.h"
#include "core/CallRecord.h"
#include "core/Playlist.h"

#include <QString>

namespace restorelines {

// "$call:" seconds, type word (5 outgoing, 8 rejected, 4 incoming, else
// missed), number, duration.
QString call(const _CallRecord& call);
// "$bookmark:" title, url.
QString bookmark(const _Bookmark& bookmark);
// "$event:" calendar name, start, end (0 for an invalid date), time zone,
// summary, description, all-day, rule, number of reminders.
QString event(const _CalendarEvent& event);
// "$reminder:" minutes, method.
QString reminder(const _CalendarReminder& reminder);
// "$playlist:" name, members joined by "/".
QString playlist(const _Playlist& playlist);

}  // namespace restorelines
