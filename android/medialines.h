#pragma once
// Item lines of the companion app's media and file services, split at ","
// after their command (empty fields kept), turned into records. Pure
// functions: fields that are not numbers read as 0, Base64 text is decoded
// leniently; nothing throws. Any thread.
#include "core/MusicTrack.h"
#include "core/Photo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace medialines {

// "$img:" / "$video:": media id, Base64 name, seconds since 1970 UTC, Base64
// thumbnail path (ignored: the thumbnail is made from the file), Base64 file
// path, Base64 album name, album id. Fewer than seven fields: nothing.
std::optional<_Photo> parsePhoto(const QStringList& fields);

// "$music:": media id, Base64 title, seconds since 1970 UTC, Base64 path,
// size, duration in seconds; a missing field leaves the member's default.
_MusicTrack parseMusicTrack(const QStringList& fields);

// A "$file:" or "$folder:" entry of the "files" service: Base64 path, a field
// not read, size, milliseconds since 1970 UTC. Folders carry no size or time.
struct FileEntry {
    QString path;
    qint64 size = 0;
    QDateTime time;  // null when the entry has no time field
};
FileEntry parseFileEntry(const QStringList& fields, bool isFolder);

// True when name, a path component a phone supplied, can name a file inside a
// local folder: not empty, ".", ".." and without "/", "\", NUL, CR or LF.
bool isPlainName(const QString& name);

}  // namespace medialines
