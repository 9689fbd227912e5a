#pragma once
#include "AbsLocalDb.h"
#include "IPlaylistDb.h"

#include <QList>
#include <QStringList>

// The playlists file "playlists.db": table playlists, each playlist once by
// its duplicate key _Playlist::hash. Members are stored joined with "/"; a
// "/" or "\" inside a title is escaped with "\" so every title comes back
// whole. Operations open no transaction of their own.
// Used by one thread at a time; failures throw std::exception, except count().
class LocalPlaylistDb : public AbsLocalDb, public IPlaylistDb {
public:
    explicit LocalPlaylistDb(const QString& path);
    ~LocalPlaylistDb() override;

    void open() override;
    // Every playlist by name (byte order, case-sensitive).
    QList<_Playlist> load() override;
    qint64 count() noexcept;
    // The row id of the playlist, inserted when its key is new.
    qint64 insertPlaylist(const _Playlist& playlist);
    // An id without a row changes nothing.
    void deletePlaylist(qint64 id);

    // The members column for a list of titles, and back. A "\" that escapes
    // neither "/" nor "\" (written by older versions) is kept as it stands.
    static QString joinMembers(const QStringList& members);
    static QStringList splitMembers(const QString& column);
};
