/*
 * Restores call records by index for the restore frame: each record is sent as one "$call:" line
 * and inserted into the call history cache when the frame stores it. The progress and success
 * texts count calls.
 */
#include "AndroidRestoreCallsThread.h"

#include "android/restorelines.h"
#include "localdb/LocalCallHistoryDb.h"

AndroidRestoreCallsThread::AndroidRestoreCallsThread(const AndroidDevice* device, LocalCallHistoryDb* db,
                                                     QList<_CallRecord> items, ProgressForm* progress, QObject* parent)
    : AndroidRestoreThread(device, db, progress, parent, QStringLiteral("calls")), cache_(db),
      items_(std::move(items)) {}

void AndroidRestoreCallsThread::sendItem(int i) {
    send(QStringLiteral("$call:"), restorelines::call(items_.at(i)), false);
}

void AndroidRestoreCallsThread::storeItem(int i) { cache_->insertCall(items_.at(i)); }

QString AndroidRestoreCallsThread::progressText(int sent, int total) const {
    return tr("Calls:%1 / %2").arg(sent).arg(total);
}

QString AndroidRestoreCallsThread::successText(int sent) const {
    return tr("IDS_EXPORT_CALLS_TO_ANDROID_SUC_%1").arg(sent);
}
