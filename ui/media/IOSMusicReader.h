#pragma once
// The music and ringtone lists of a connected iOS device, read over its file
// service: the media library database (copied into the device cache and
// queried there) and the ringtone property list. Each track's time and size
// come from the device's own file record; a file the device does not have
// is still listed, without either.
#include "core/MusicTrack.h"

#include <QDir>
#include <QList>

class AfcConnection;

namespace iosmusicreader {

// Empty when the media library could not be copied; throws when the copy
// does not open or query.
QList<_MusicTrack> readMusic(AfcConnection& connection, const QDir& cacheDir);
// Empty when the property list does not open or holds no ringtone dictionary.
QList<_MusicTrack> readRingtones(AfcConnection& connection);

}  // namespace iosmusicreader
