#include "LocalPlaylistDb.h"

LocalPlaylistDb::LocalPlaylistDb(const QString& path) : AbsLocalDb(path) {}

LocalPlaylistDb::~LocalPlaylistDb() = default;

void LocalPlaylistDb::open() { openOrCreate(QStringLiteral(":/res/local_playlists_db.sql")); }

qint64 LocalPlaylistDb::count() noexcept { return countRows("select count(*) as total from playlists"); }

QString LocalPlaylistDb::joinMembers(const QStringList& members) {
    QStringList escaped;
    escaped.reserve(members.size());
    for (QString m : members) {
        m.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        m.replace(QLatin1Char('/'), QLatin1String("\\/"));
        escaped << m;
    }
    return escaped.join(QLatin1Char('/'));
}

QStringList LocalPlaylistDb::splitMembers(const QString& column) {
    QStringList members;
    QString current;
    for (qsizetype i = 0; i < column.size(); ++i) {
        const QChar ch = column.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < column.size()
            && (column.at(i + 1) == QLatin1Char('/') || column.at(i + 1) == QLatin1Char('\\'))) {
            current += column.at(++i);
        } else if (ch == QLatin1Char('/')) {
            members << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    members << current;
    return members;
}

QList<_Playlist> LocalPlaylistDb::load() {
    ensureOpen();
    QList<_Playlist> playlists;
    Sqlite3Cursor c = db.queryThrow("select * from playlists order by name asc");
    while (c.moveNext()) {
        _Playlist p(c.getInt64(QStringLiteral("_id")));
        p.name = c.getText(QStringLiteral("name"));
        p.members = splitMembers(c.getText(QStringLiteral("members")));
        playlists.append(p);
    }
    return playlists;
}

qint64 LocalPlaylistDb::insertPlaylist(const _Playlist& playlist) {
    ensureOpen();
    const QString key = QString::fromLatin1(playlist.hash());
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select _id from playlists where hash=?").addTextParam(key));
    if (c.moveNext())
        return c.getInt64(0);
    Sqlite3Sql insert("insert into playlists(name, members, hash) values(?,?,?)");
    insert.addTextParam(playlist.name).addTextParam(joinMembers(playlist.members)).addTextParam(key);
    db.executeThrow(insert);
    return db.lastInsertId();
}

void LocalPlaylistDb::deletePlaylist(qint64 id) {
    ensureOpen();
    db.executeThrow(Sqlite3Sql("delete from playlists where _id=?").addInt64Param(id));
}
