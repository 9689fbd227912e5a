#pragma once
// The playlists of a local copy of the device's music library
// "MediaLibrary.sqlitedb": each visible container with the titles of its
// tracks in playlist order. Opened read-only. Used by one thread.
#include "localdb/IPlaylistDb.h"
#include "platform/sqlite/Sqlite3DB.h"

class IOSPlaylistDb : public IPlaylistDb {
public:
    // Opens nothing.
    explicit IOSPlaylistDb(const QString& path);
    ~IOSPlaylistDb() override;

    // Opens the file when it is not open; throws SqliteError.
    void open();
    // One playlist per row of the container join, in the database's order.
    QList<_Playlist> load() override;

private:
    QString path;
    Sqlite3DB database;
};
