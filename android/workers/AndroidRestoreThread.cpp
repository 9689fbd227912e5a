/*
 * Runs the batch loop that every plain-record restorer shares. It asks the subclass for the item
 * count, each item's lines and how to store an item, and turns acknowledged_ into the closing
 * texts.
 */
#include "AndroidRestoreThread.h"

#include <algorithm>

namespace {
const QString kBatch = QStringLiteral("$batch:");
}  // namespace

AndroidRestoreThread::AndroidRestoreThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress,
                                           QObject* parent, QString service)
    : AndroidServiceThread(device, db, progress, parent, QStringLiteral("restore")), service_(std::move(service)) {}

AndroidRestoreThread::~AndroidRestoreThread() = default;

void AndroidRestoreThread::runService() {
    openService(service_);
    beginTransaction();
    const int total = itemCount();
    int sent = 0;
    while (sent < total) {
        send(kBatch);
        const int first = sent;
        // 250 items make three batches: 0–99, 100–199 and 200–249.
        const int end = first + std::min(total - first, kBatchSize);
        for (; sent < end; ++sent) {
            checkCancelled();
            sendItem(sent);
        }
        send(QStringLiteral("$end:"));
        reportItem(sent, total, progressText(sent, total));
        expectLine(kBatch);
        beginWrites();
        for (int i = first; i < end; ++i)
            storeItem(i);
        keepWrites();
        // Set only after the batch is stored, so failureText counts every item of a failed batch
        // as not sent: a failure in the third batch of 250 items reports 50.
        acknowledged_ = end;
    }
    send(QStringLiteral("$bye:"));
    commit();
}

QString AndroidRestoreThread::failureText(const QString& error) const {
    const int unsent = itemCount() - acknowledged_;
    if (unsent == 0)
        return error;
    return error + QLatin1Char('\n') + tr("IDS_ANDROID_RESTORE_%1_NOT_SENT").arg(unsent);
}
