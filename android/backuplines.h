#pragma once
// Item lines of the companion app's "backup" services, split at "," after
// their command (empty fields kept), turned into records. Pure functions:
// missing fields leave the record's defaults, fields that are not numbers read
// as 0, Base64 text is decoded leniently; nothing throws. Any thread.
#include "core/Bookmark.h"
#include "core/CallRecord.h"
#include "core/Playlist.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace backuplines {

// "$call:" seconds since 1970 UTC, type word, Base64 number, Base64 name,
// duration in seconds. Types: incoming 4, outgoing 5, missed and rejected 8;
// another word leaves 0 (unknown).
_CallRecord parseCall(const QStringList& fields);

// "$bookmark:" decimal id, Base64 title, Base64 address: a top-level bookmark
// whose order index is the id's low 32 bits and whose source id is the id.
std::unique_ptr<_Bookmark> parseBookmark(const QStringList& fields);

// "$playlist:" decimal id, Base64 name, Base64 members joined by "/" (split
// again keeping empty parts, so an empty text is one empty member).
_Playlist parsePlaylist(const QStringList& fields);

// "$count:" of the calendars service: the sum of its comma-separated numbers
// (each trimmed; one that is not a number counts 0).
qint64 calendarTotal(const QString& countLine);

}  // namespace backuplines
