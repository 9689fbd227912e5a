#pragma once
// One playlist: its name and the titles of its tracks in playlist order.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct _Playlist {
    qint64 id = 0;  // row id in playlists.db; 0: not stored
    QString name;
    QStringList members;

    explicit _Playlist(qint64 id = 0) : id(id) {}

    // Duplicate key: lower-case hex MD5 over the UTF-8 of name, then of the
    // members joined with "/" (no separator between the two parts).
    QByteArray hash() const;
};

// Lower-cased names ascending (UTF-16 code units).
bool playlistNameLessThan(const _Playlist& a, const _Playlist& b);
