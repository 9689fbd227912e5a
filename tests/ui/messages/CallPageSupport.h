#pragma once
// Small builders of call stores for the call history page tests.
#include "ContactTestSupport.h"
#include "core/CallRecord.h"
#include "localdb/LocalCallHistoryDb.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace callpage {

using contacttest::grab;

inline _CallRecord call(const QString& address, qint64 unixSeconds, int flags, int duration = 30) {
    _CallRecord c;
    c.address = address;
    c.date = QDateTime::fromSecsSinceEpoch(unixSeconds);
    c.flags = flags;
    c.duration = duration;
    return c;
}

// Replaces folder/calls.db with a store holding exactly these calls.
inline void fillCalls(const QString& folder, const QList<_CallRecord>& calls) {
    QDir().mkpath(folder);
    QFile::remove(QDir(folder).filePath(QStringLiteral("calls.db")));
    LocalCallHistoryDb db(QDir(folder).filePath(QStringLiteral("calls.db")));
    for (const _CallRecord& c : calls)
        db.insertCall(c);
}

inline QStringList storedAddresses(const QString& folder) {
    LocalCallHistoryDb db(QDir(folder).filePath(QStringLiteral("calls.db")));
    QStringList list;
    for (const _CallRecord& c : db.load())
        list << c.address;
    return list;
}

}  // namespace callpage
