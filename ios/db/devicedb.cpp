#include "devicedb.h"

#include "core/epochtime.h"
#include "ios/backup/BackupTreeNode.h"
#include "ios/backup/backupfile.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>

#include <QFileInfo>
#include <QTimeZone>

#include <stdexcept>

namespace devicedb {

namespace {

void openAt(Sqlite3DB& db, const QString& path, backupfile::Place place) {
    // The file, and each companion that SQLite would open beside it, may lie
    // in a backup folder: only regular files are opened (a missing one is
    // SQLite's to report).
    for (const char* suffix : {"", "-wal", "-shm"})
        backupfile::checkRegularIfPresent(path + QLatin1String(suffix), place);
    const bool hasLog = QFileInfo::exists(path + QStringLiteral("-wal"));
    db.openThrow(path, hasLog ? Sqlite3DB::ReadOnly : Sqlite3DB::ReadOnly | Sqlite3DB::Immutable);
}

}  // namespace

void openForReading(Sqlite3DB& db, const QString& path) { openAt(db, path, backupfile::Place::Elsewhere); }

void openBackupFile(Sqlite3DB& db, const QDir& folder, const BackupTreeNode* node, const char* missingMessage) {
    if (!node)
        throw std::runtime_error(missingMessage);
    openAt(db, folder.absoluteFilePath(node->record.hashedName()), backupfile::Place::Backup);
}

qint64 toUnixSeconds(const QDateTime& instant) { return instant.isValid() ? instant.toMSecsSinceEpoch() / 1000 : 0; }

qint64 toAppleSeconds(const QDateTime& instant) {
    return instant.isValid() ? toUnixSeconds(instant) - epochtime::kAppleEpoch : 0;
}

QString isoUtcText(const QDateTime& instant) {
    return instant.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace devicedb
