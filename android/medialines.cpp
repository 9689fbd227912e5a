/*
 * Parses media and file-listing item lines into photo, music-track and file-entry records, and
 * checks phone-supplied path components. Each function works on one already split line and shares
 * no state with the others.
 */
#include "medialines.h"

#include "simpleprotocol.h"


namespace medialines {
namespace {
// No time spec is passed, so the QDateTime carries local time for the same instant. A field that
// is not a number gives the start of 1970.
QDateTime fromSeconds(const QString& field) { return QDateTime::fromSecsSinceEpoch(field.toLongLong()); }
}  // namespace

std::optional<_Photo> parsePhoto(const QStringList& fields) {
    // A photo needs all seven fields, whereas a music track takes whatever fields are present.
    if (fields.size() < 7)
        return std::nullopt;
    _Photo photo;
    photo.id = fields[0];
    photo.name = simpleprotocol::decodeField(fields[1]);
    photo.date = fromSeconds(fields[2]);
    // Field 3, the thumbnail path, is skipped; the file path serves as the thumbnail source
    // instead.
    photo.path = simpleprotocol::decodeField(fields[4]);
    photo.thumbPath = photo.path;
    photo.albumName = simpleprotocol::decodeField(fields[5]);
    photo.albumId = fields[6].toLongLong();
    return photo;
}

_MusicTrack parseMusicTrack(const QStringList& fields) {
    _MusicTrack track;
    const qsizetype n = fields.size();
    if (n > 0)
        track.id = fields[0];
    if (n > 1)
        track.name = simpleprotocol::decodeField(fields[1]);
    if (n > 2)
        track.modified = fromSeconds(fields[2]);
    if (n > 3)
        track.path = simpleprotocol::decodeField(fields[3]);
    if (n > 4)
        track.size = fields[4].toLongLong();
    if (n > 5)
        track.duration = fields[5].toInt();
    return track;
}

FileEntry parseFileEntry(const QStringList& fields, bool isFolder) {
    FileEntry entry;
    entry.path = simpleprotocol::decodeField(fields.value(0));
    // Folders return right after the path, so their size stays 0 and their time null even when the
    // line carries those fields.
    if (isFolder)
        return entry;
    if (fields.size() > 2)
        entry.size = fields[2].toLongLong();
    // This time is in milliseconds, while photo and music times are in seconds.
    if (fields.size() > 3)
        entry.time = QDateTime::fromMSecsSinceEpoch(fields[3].toLongLong(), Qt::UTC);
    return entry;
}

bool isPlainName(const QString& name) {
    // Rejecting ".", ".." and both kinds of separator keeps the name from reaching outside the
    // folder it is joined to.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           simpleprotocol::isLineSafe(name);
}

}  // namespace medialines
