/*
 * Builds playlists from a music library database. load first reads every item's title into a hash
 * keyed by item id. It then walks each visible container row and decodes that row's blob of packed
 * track ids, turning each id into a title through the hash.
 */
#include "IOSPlaylistDb.h"

#include "devicedb.h"

#include <QHash>
#include <QtEndian>

IOSPlaylistDb::IOSPlaylistDb(const QString& path) : path(path) {}

IOSPlaylistDb::~IOSPlaylistDb() = default;

void IOSPlaylistDb::open() {
    if (!database.isOpen())
        devicedb::openForReading(database, path);
}

QList<_Playlist> IOSPlaylistDb::load() {
    open();
    // Titles are gathered before the containers are read, so each track id is then found with a
    // hash lookup.
    QHash<qint64, QString> titles;
    Sqlite3Cursor t = database.queryThrow("select item_pid, title from item_extra");
    while (t.moveNext())
        titles.insert(t.getText(0).toLongLong(), t.getText(1));

    QList<_Playlist> playlists;
    Sqlite3Cursor c = database.queryThrow(
        "select a.container_pid, a.name, b.item_pid_data from container as a inner join container_items as b "
        "on a.container_pid = b.container_pid and a.is_hidden = 0");
    while (c.moveNext()) {
        _Playlist p(c.getInt64(0));
        p.name = c.getText(1);
        // The track ids: signed 64-bit integers, least significant byte first.
        const QByteArray ids = c.getBlob(2);
        // A blob whose length is not a multiple of 8 is skipped whole, leaving the playlist empty;
        // a 24-byte blob holds three ids.
        if (!ids.isEmpty() && ids.size() % 8 == 0) {
            for (qsizetype at = 0; at < ids.size(); at += 8) {
                const auto it = titles.constFind(qFromLittleEndian<qint64>(ids.constData() + at));
                // Ids without a title are dropped, so a playlist can have fewer members than ids.
                if (it != titles.constEnd())
                    p.members.append(*it);
            }
        }
        playlists.append(p);
    }
    return playlists;
}
