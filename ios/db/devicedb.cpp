#include "devicedb.h"

#include "platform/sqlite/Sqlite3DB.h"

#include <QFileInfo>
#include <QTimeZone>

namespace devicedb {

void openForReading(Sqlite3DB& db, const QString& path) {
    const bool hasLog = QFileInfo::exists(path + QStringLiteral("-wal"));
    db.openThrow(path, hasLog ? Sqlite3DB::ReadOnly : Sqlite3DB::ReadOnly | Sqlite3DB::Immutable);
}

QDateTime fromAppleSeconds(qint64 seconds) { return fromUnixSeconds(seconds + kAppleEpoch); }

QDateTime fromUnixSeconds(qint64 seconds) { return QDateTime::fromMSecsSinceEpoch(seconds * 1000); }

qint64 toUnixSeconds(const QDateTime& instant) { return instant.isValid() ? instant.toMSecsSinceEpoch() / 1000 : 0; }

qint64 toAppleSeconds(const QDateTime& instant) {
    return instant.isValid() ? toUnixSeconds(instant) - kAppleEpoch : 0;
}

QString isoUtcText(const QDateTime& instant) {
    return instant.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace devicedb
