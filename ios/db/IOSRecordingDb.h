#pragma once
// The voice memos of a local copy of the device's "Recordings.db". Opened
// read-only. Used by one thread.
#include "localdb/IRecordingDb.h"
#include "platform/sqlite/Sqlite3DB.h"

class IOSRecordingDb : public IRecordingDb {
public:
    // Opens nothing.
    explicit IOSRecordingDb(const QString& path);
    ~IOSRecordingDb() override;

    // Opens the file when it is not open; throws SqliteError.
    void open();
    qint64 count();
    // Newest first; each path is the file's path on the media file service.
    QList<_Recording> load() override;

    // The media file service's path of a recording's ZPATH: without the
    // device's media folder "/var/mobile/Media" in front; other paths unchanged.
    static QString mediaPath(const QString& devicePath);

private:
    QString path;
    Sqlite3DB database;
};
