#include "BackupCallsThread.h"

#include "BackupProgress.h"
#include "localdb/LocalCallHistoryDb.h"

BackupCallsThread::BackupCallsThread(LocalCallHistoryDb* db, const QList<_CallRecord>* calls, ProgressForm* form,
                                     QObject* parent)
    : QThread(parent), db_(db), calls_(calls), form_(form) {}

BackupCallsThread::~BackupCallsThread() = default;

void BackupCallsThread::run() {
    const QList<_CallRecord> calls = *calls_;
    const qint64 done = backupprogress::storeAll(
        *db_, form_, calls, QString(), QStringLiteral("Calls:%1 / %2"), [](const _CallRecord&) { return 1; },
        [this](const _CallRecord& call) { db_->insertCall(call); });
    if (done >= 0)
        reportSuccess(form_, tr("IDS_SUC_BACKUP_%1_CALLS").arg(done));
}
