/*
 * Parses a stored track list with one track per line and semicolon-separated fields: name,
 * modified time, size in bytes and duration. read() returns an empty list when the file does not
 * open.
 */
#include "MusicTrackFile.h"

#include <QFile>

namespace musictrackfile {

QList<_MusicTrack> parse(const QByteArray& bytes) {
    QList<_MusicTrack> tracks;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        // CRLF line ends are accepted.
        if (line.endsWith('\r'))
            line.chop(1);
        // The first empty line ends the list, and any lines after it are ignored.
        if (line.isEmpty())
            break;
        const QList<QByteArray> fields = line.split(';');
        // Missing fields read as empty strings, so a line holding only a name gives an invalid
        // time, size 0 and duration 0.
        auto field = [&fields](int i) { return i < fields.size() ? QString::fromUtf8(fields.at(i)) : QString(); };
        _MusicTrack track;
        track.name = field(0);
        // The format accepts one or two digits for each part after the year.
        track.modified = QDateTime::fromString(field(1), QStringLiteral("yyyy-M-d h:m:s"));
        track.size = field(2).toLongLong();
        track.duration = field(3).toInt();
        tracks.append(track);
    }
    return tracks;
}

QList<_MusicTrack> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

}  // namespace musictrackfile
