#include "LocalNotesDb.h"

#include "localdbtime.h"

namespace {

_Note readNote(const Sqlite3Cursor& c) {
    _Note n(c.getText(QStringLiteral("dev_id")), c.getText(QStringLiteral("src_id")));
    n.title = c.getText(QStringLiteral("title"));
    n.created = localdbtime::readSeconds(c, QStringLiteral("create_date"));
    n.modified = localdbtime::readSeconds(c, QStringLiteral("modified_date"));
    n.summary = c.getText(QStringLiteral("summary"));
    n.content = c.getText(QStringLiteral("content"));
    return n;
}

}  // namespace

LocalNotesDb::LocalNotesDb(const QString& path) : AbsLocalDb(path) {}

LocalNotesDb::~LocalNotesDb() = default;

void LocalNotesDb::open() { openOrCreate(QStringLiteral(":/res/local_notes_db.sql")); }

qint64 LocalNotesDb::count() noexcept { return countRows("select count(*) from notes"); }

QList<_Note> LocalNotesDb::load() {
    ensureOpen();
    QList<_Note> notes;
    Sqlite3Cursor c = db.queryThrow("select * from notes order by modified_date desc");
    while (c.moveNext())
        notes.append(readNote(c));
    return notes;
}

bool LocalNotesDb::findNote(const QByteArray& key, _Note& note) {
    ensureOpen();
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select * from notes where hash=? limit 1").addTextParam(QString::fromLatin1(key)));
    if (!c.moveNext())
        return false;
    note = readNote(c);
    return true;
}

void LocalNotesDb::saveNote(const _Note& note) {
    ensureOpen();
    const QString key = QString::fromLatin1(note.hash());
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select _id,modified_date from notes where hash=?").addTextParam(key));
    Sqlite3Sql sql;
    if (c.moveNext()) {
        const qint64 id = c.getInt64(0);
        sql = Sqlite3Sql(
            "update notes set create_date=?,modified_date=?,title=?,summary=?,content=?,dev_id=?,src_id=? where _id=?");
        localdbtime::bindSeconds(sql, note.created);
        localdbtime::bindSeconds(sql, note.modified);
        sql.addTextParam(note.title).addTextParam(note.summary).addTextParam(note.content);
        sql.addTextParam(note.devId).addTextParam(note.srcId).addInt64Param(id);
    } else {
        sql = Sqlite3Sql(
            "insert into notes(create_date,modified_date,title,summary,content,dev_id,src_id,hash)"
            " values(?,?,?,?,?,?,?,?)");
        localdbtime::bindSeconds(sql, note.created);
        localdbtime::bindSeconds(sql, note.modified);
        sql.addTextParam(note.title).addTextParam(note.summary).addTextParam(note.content);
        sql.addTextParam(note.devId).addTextParam(note.srcId).addTextParam(key);
    }
    c = Sqlite3Cursor();
    db.executeThrow(sql);
}

void LocalNotesDb::deleteNote(const _Note& note) {
    ensureOpen();
    db.executeThrow(Sqlite3Sql("delete from notes where hash=?").addTextParam(QString::fromLatin1(note.hash())));
}
