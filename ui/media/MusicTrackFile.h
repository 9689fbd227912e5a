#pragma once
// The track lists a stored device's folder carries ("music.txt",
// "ringtones.txt"): UTF-8 lines "title;yyyy-M-d h:m:s;size;duration", read
// up to the first empty line. Missing or malformed fields fall back to an
// empty title, an invalid time or 0; sizes are read as 64-bit numbers.
#include "core/MusicTrack.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace musictrackfile {

QList<_MusicTrack> parse(const QByteArray& bytes);
// The tracks of a file; none when it cannot be read.
QList<_MusicTrack> read(const QString& path);

}  // namespace musictrackfile
