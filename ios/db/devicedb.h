#pragma once
// What the readers of the device's own databases share: how such a file is
// opened for reading, and instants in the time coding of the device (which
// core/epochtime.h reads).
#include <QDateTime>
#include <QString>

class BackupTreeNode;
class QDir;
class Sqlite3DB;

namespace devicedb {

// Opens path read-only, never creating it. Without a "-wal" file beside it the
// file is opened immutable, so that nothing is written into its folder either
// (a file inside a backup stays byte for byte as it was); with one, SQLite
// reads the newer pages of that log. Throws SqliteError, or
// std::runtime_error when the file or a companion of it ("-wal", "-shm") is
// not a regular file (a link or a FIFO).
void openForReading(Sqlite3DB& db, const QString& path);

// Opens for reading the file of a backup's node in folder, which holds the
// backup's files under their hashed names, as openForReading does; what is
// not a regular file there is refused with the advice to move it out of the
// backup folder. A null node (the backup has no such file) throws
// std::runtime_error with missingMessage.
void openBackupFile(Sqlite3DB& db, const QDir& folder, const BackupTreeNode* node, const char* missingMessage);

// Whole seconds of an instant since the device's epoch (milliseconds cut
// toward zero before the shift); 0 for a null date-time.
qint64 toAppleSeconds(const QDateTime& instant);
// Whole Unix seconds (milliseconds cut toward zero); 0 for a null date-time.
qint64 toUnixSeconds(const QDateTime& instant);

// The UTC calendar fields of an instant as "yyyy-MM-ddTHH:mm:ss" without a
// zone suffix: the same text on every computer.
QString isoUtcText(const QDateTime& instant);

}  // namespace devicedb
