#pragma once
// Internal to the local stores: how dates travel through their INTEGER
// columns. Whole Unix seconds as 64-bit values, so every date from long
// before 1970 to long after 2038 round-trips; a null date is NULL.
#include "core/epochtime.h"
#include "platform/sqlite/Sqlite3Cursor.h"
#include "platform/sqlite/Sqlite3Sql.h"

#include <QDateTime>

namespace localdbtime {

// Milliseconds / 1000, truncated toward zero, or NULL for a null date.
inline void bindSeconds(Sqlite3Sql& sql, const QDateTime& dt) {
    if (dt.isValid())
        sql.addInt64Param(dt.toMSecsSinceEpoch() / 1000);
    else
        sql.addNullParam();
}

inline QVariant secondsValue(const QDateTime& dt) {
    return dt.isValid() ? QVariant(qlonglong(dt.toMSecsSinceEpoch() / 1000)) : QVariant();
}

// NULL, and seconds beyond what a date holds, read as a null date.
inline QDateTime readSeconds(const Sqlite3Cursor& c, const QString& column) {
    if (c.isNull(column))
        return QDateTime();
    return epochtime::fromUnixSeconds(c.getInt64(column));
}

}  // namespace localdbtime
