/*
 * Builds track lists from an iOS device over an AFC connection. Music comes from a local copy of
 * the device's media library database, and ringtones from the ringtone property list read straight
 * from the device. Both fill each track's id, name, device path and duration in whole seconds.
 * Each track then asks the device for its file's modification time and size.
 */
#include "IOSMusicReader.h"

#include "ios/device/AfcConnection.h"
#include "ios/device/AfcFile.h"
#include "ios/device/CFType.h"
#include "ios/workers/afcfilecopy.h"
#include "platform/sqlite/Sqlite3Cursor.h"
#include "platform/sqlite/Sqlite3DB.h"

namespace iosmusicreader {

namespace {

const QString kRingtonesPlist = QStringLiteral("/iTunes_Control/iTunes/Ringtones.plist");

void statTrack(AfcConnection& connection, _MusicTrack& track) {
    const AfcFileInfo info = connection.stat(track.path);
    // A missing file leaves modified and size as they were when the track was constructed.
    if (info.exists()) {
        track.modified = info.mtime;
        track.size = info.size;
    }
}

}  // namespace

QList<_MusicTrack> readMusic(AfcConnection& connection, const QDir& cacheDir) {
    const QString local = cacheDir.absoluteFilePath(QStringLiteral("MediaLibrary.sqlitedb"));
    // If the database cannot be copied into cacheDir, no tracks are returned.
    if (!downloadAfcSqliteDb(connection, QStringLiteral("/iTunes_Control/iTunes/MediaLibrary.sqlitedb"), local))
        return {};
    Sqlite3DB db;
    db.openThrow(local, Sqlite3DB::ReadWrite);
    Sqlite3Cursor cursor = db.queryThrow(
        "select i.item_pid, e.title, e.file_size, e.total_time_ms, b.path as dir, e.location as fn from item as i "
        "inner join base_location as b on i.base_location_id = b.base_location_id inner join item_extra as e on "
        "i.item_pid = e.item_pid");
    QList<_MusicTrack> tracks;
    while (cursor.moveNext()) {
        _MusicTrack track;
        track.id = QString::number(cursor.getInt64(QStringLiteral("item_pid")));
        track.name = cursor.getText(QStringLiteral("title"));
        const QString file = cursor.getText(QStringLiteral("fn"));
        // Example: dir "Music/F01" with fn "ABCD.mp3" gives "/Music/F01/ABCD.mp3"; an fn that
        // already starts with "/" is used unchanged.
        track.path = file.startsWith(QLatin1Char('/'))
                         ? file
                         : QLatin1Char('/') + cursor.getText(QStringLiteral("dir")) + QLatin1Char('/') + file;
        // Integer division truncates: 215999 ms becomes 215 s.
        track.duration = cursor.getInt(QStringLiteral("total_time_ms")) / 1000;
        statTrack(connection, track);
        tracks.append(track);
    }
    return tracks;
}

QList<_MusicTrack> readRingtones(AfcConnection& connection) {
    AfcFile file;
    if (!connection.openForRead(kRingtonesPlist, file))
        return {};
    QByteArray bytes;
    char chunk[8192];
    // Reads 8 KiB chunks until read returns 0 or a negative value; a read error therefore ends the
    // loop with whatever was read so far.
    for (int n; (n = file.read(chunk, int(sizeof chunk))) > 0;)
        bytes.append(chunk, n);
    file.close();
    const CFType ringtones = CFType::fromPlistData(bytes, nullptr, QStringLiteral("the iPhone's ") + kRingtonesPlist)
                                 .value(QStringLiteral("Ringtones"));
    // A missing Ringtones key, or one that is not a dictionary, gives an empty list.
    if (!ringtones.isDictionary())
        return {};
    QList<_MusicTrack> tracks;
    for (const auto& [key, entry] : ringtones.items()) {
        _MusicTrack track;
        track.id = entry.value(QStringLiteral("GUID")).toString();
        track.name = entry.value(QStringLiteral("Name")).toString();
        // Each dictionary key is used as the file name under the device's Ringtones folder.
        track.path = QStringLiteral("/iTunes_Control/Ringtones/") + key;
        track.duration = entry.value(QStringLiteral("Total Time")).toInt() / 1000;
        statTrack(connection, track);
        tracks.append(track);
    }
    return tracks;
}

}  // namespace iosmusicreader
