#pragma once
// The Safari bookmarks of a backup ("Bookmarks.db") as a tree. Opened
// read-only. Used by one thread.
#include "localdb/IBookmarkDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>

class BackupManifest;

class IOSBookmarkDb : public IBookmarkDb {
public:
    // manifest: not owned, outlives the reader; folder holds the backup's
    // files under their hashed names. Opens nothing.
    IOSBookmarkDb(BackupManifest* manifest, const QDir& folder);
    ~IOSBookmarkDb() override;

    // Throws std::runtime_error "Cannot find Bookmarks.db." when the backup
    // has no bookmarks, SqliteError when the file does not open.
    void open();
    // Visible bookmarks (folders not counted).
    qint64 count();
    // The roots, owned by the caller. Every visible row is kept: one whose
    // folder comes later in the file still joins it, and one whose folder is
    // missing (or would make a cycle) becomes a root. Ids are 0, source ids
    // the rows' external_uuid.
    QList<_Bookmark*> load() override;

private:
    BackupManifest* manifest;
    QDir folder;
    Sqlite3DB database;
};
