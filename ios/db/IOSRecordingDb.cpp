/*
 * Lists voice memos from a recordings database. open connects once, and count and load share that
 * connection. load turns each row's Apple-epoch date and device path into a record, newest first.
 */
#include "IOSRecordingDb.h"

#include "core/epochtime.h"
#include "devicedb.h"

#include <QRegularExpression>

IOSRecordingDb::IOSRecordingDb(const QString& path) : path(path) {}

IOSRecordingDb::~IOSRecordingDb() = default;

void IOSRecordingDb::open() {
    if (!database.isOpen())
        devicedb::openForReading(database, path);
}

qint64 IOSRecordingDb::count() {
    open();
    Sqlite3Cursor c = database.queryThrow("select count(*) from ZRECORDING");
    return c.moveNext() ? c.getInt64(0) : 0;
}

QString IOSRecordingDb::mediaPath(const QString& devicePath) {
    // Only the whole folder name: "/var/mobile/MediaX" is another folder.
    static const QRegularExpression mediaFolder(QStringLiteral("^/var/mobile/Media(?=/|$)"));
    // remove changes its string in place, hence the copy of the const argument.
    QString p = devicePath;
    return p.remove(mediaFolder);
}

QList<_Recording> IOSRecordingDb::load() {
    open();
    QList<_Recording> recordings;
    Sqlite3Cursor c = database.queryThrow("select ZDATE, ZDURATION, ZPATH from ZRECORDING order by ZDATE desc");
    while (c.moveNext()) {
        _Recording r;
        r.date = epochtime::fromAppleSeconds(c.getInt64(0));
        r.duration = c.getInt(1);
        r.path = mediaPath(c.getText(2));
        recordings.append(r);
    }
    return recordings;
}
