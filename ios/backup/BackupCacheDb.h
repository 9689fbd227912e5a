#pragma once
// The cache database of one cache folder of backup files: for each file
// already copied out of a backup, the modification time its record had then
// and the size and modification time (in nanoseconds) of the file in the
// backup folder, so that an unchanged file is not copied again. Constructed on the GUI
// thread, used by one worker's run, committed by the destructor after the
// wait: never used by two threads at a time. Database failures of the
// lookups are logged and ignored (the file then counts as changed).
#include "ios/backup/backupfile.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QString>

#include <optional>

class BackupManifest;
class BackupTreeNode;

class BackupCacheDb {
public:
    explicit BackupCacheDb(const QString& path);
    // Commits the open transaction and closes.
    ~BackupCacheDb();
    BackupCacheDb(const BackupCacheDb&) = delete;
    BackupCacheDb& operator=(const BackupCacheDb&) = delete;

    // Opens the file (creating it when missing) and begins a transaction that
    // lasts until destruction; does nothing when open.
    void open();
    // Creates the file and its table without a transaction, so that every
    // change is written at once. Throws std::runtime_error.
    void create();
    // Records time with source, the stamp of the file copied (none: the
    // copy counts as changed at the next lookup).
    void setLastDate(const QString& hashedName, qint64 time, const std::optional<backupfile::Stamp>& source = {});
    void remove(const QString& hashedName);

    enum class CopyResult { Unchanged, Missing, Copied };
    // Copies the file of node into destination unless the cache already
    // holds it as recorded (the record's time, the backup file's size and
    // time to the nanosecond, and the copy still there), or the backup
    // folder lacks it. The copy is written beside destination and
    // renamed over it; its time is recorded only after that. Throws
    // std::runtime_error when the copy fails (nothing is left behind then).
    CopyResult copyIfChanged(const BackupManifest& manifest, const BackupTreeNode* node, const QString& destination);

private:
    // Whether the copy of hashedName was made with the record's time and of
    // the file with source's size and time.
    bool holdsCopy(const QString& hashedName, qint64 time, const backupfile::Stamp& source);

    QString path_;
    Sqlite3DB db_;
};
