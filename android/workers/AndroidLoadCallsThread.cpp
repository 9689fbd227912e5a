/*
 * Loads the phone's call history through AndroidLoadThread's shared loadItems loop, inserting each
 * parsed "$call:" line into the call cache.
 */
#include "AndroidLoadCallsThread.h"

#include "android/backuplines.h"
#include "localdb/LocalCallHistoryDb.h"

AndroidLoadCallsThread::AndroidLoadCallsThread(const AndroidDevice* device, LocalCallHistoryDb* db,
                                               ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), calls_(db) {}

void AndroidLoadCallsThread::load() {
    // The progress lambda gets the running count and the phone's total: 3 and 40 give "Calls:3 /
    // 40".
    loadItems(QStringLiteral("calls"), QStringLiteral("$call:"), QStringLiteral("invalid command($end:,$call:), "),
              [](int n, int total) { return tr("Calls:%1 / %2").arg(n).arg(total); },
              [this](const QStringList& fields) { calls_->insertCall(backuplines::parseCall(fields)); });
}
