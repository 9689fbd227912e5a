#pragma once
// Pieces of the duplicate keys that several records share. Internal to core.
#include <QCryptographicHash>
#include <QDateTime>

namespace recordhash {

// Whole Unix seconds (milliseconds / 1000, truncated toward zero); 0 for a
// null or invalid date-time, so a key never depends on unspecified values.
inline qint64 unixSeconds(const QDateTime& dt) { return dt.isValid() ? dt.toMSecsSinceEpoch() / 1000 : 0; }

// Four bytes, least significant first.
inline void addLe32(QCryptographicHash& md5, quint32 v) {
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    md5.addData(QByteArrayView(bytes, 4));
}

}  // namespace recordhash
