#pragma once
// The notes of a backup ("notes.sqlite"). Opened read-only. Used by one thread.
#include "localdb/INotesDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>

class BackupManifest;

class IOSNotesDb : public INotesDb {
public:
    // manifest: not owned, outlives the reader. Opens nothing.
    IOSNotesDb(BackupManifest* manifest, const QDir& folder);
    ~IOSNotesDb() override;

    // Throws std::runtime_error "Cannot find notes.sqlite." when the backup
    // has no notes, SqliteError when the file does not open.
    void open();
    qint64 count();
    // Notes with a body, in the database's order; the device id is the
    // backup's, the source id the note's integer id. The summary is plain
    // text: the stored one, else the first 100 characters of the content
    // followed by "..." when it is longer.
    QList<_Note> load() override;

private:
    BackupManifest* manifest;
    QDir folder;
    Sqlite3DB database;
};
