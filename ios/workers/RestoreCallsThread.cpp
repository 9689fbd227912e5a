#include "RestoreCallsThread.h"

#include "ios/backup/BackupTransaction.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "gui/ProgressForm.h"

#include <stdexcept>

CallDbBackupPath callDbBackupPath(const QString& hashedName) {
    if (hashedName == QLatin1String(IOSCallHistoryDb::kCallStoreFile))
        return {QStringLiteral("HomeDomain"), QStringLiteral("Library/CallHistoryDB/CallHistory.storedata")};
    return {QStringLiteral("WirelessDomain"), QStringLiteral("Library/CallHistory/call_history.db")};
}

RestoreCallsThread::RestoreCallsThread(const QList<_CallRecord>& calls, const QDir& callDbFolder,
                                       const QDir& backupFolder, ProgressForm* form, QObject* parent)
    : QThread(parent), calls_(calls), callDbFolder_(callDbFolder), backupFolder_(backupFolder), form_(form) {}

RestoreCallsThread::~RestoreCallsThread() = default;

void RestoreCallsThread::run() {
    IOSCallHistoryDb db(callDbFolder_);
    if (calls_.isEmpty()) {
        reportError(form_, tr("IDS_NO_CALLS_TO_RESTORE"));
        return;
    }
    restoredCount = 0;
    bool begun = false;
    try {
        db.beginTransaction();
        begun = true;
        AbsCallsDbCore& core = db.core(true);
        const qsizetype n = calls_.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (form_ && form_->cancelled())
                throw -1;
            reportProgress(form_, tr("IDS_MERGING_CALL_TO_DEVICE_DB"), int(double(i + 1) / double(n) * 49 + 50),
                           QStringLiteral("Calls: %1 / %2").arg(i + 1).arg(n));
            const qint64 before = core.totalChanges();
            db.mergeCalls(&calls_[i]);
            if (core.totalChanges() != before)
                ++restoredCount;
        }
        begun = false;  // a failed commit has rolled back already
        db.commit();
        db.close();

        const QString name = db.coreFileName();
        BackupTransaction change(backupFolder_);
        if (!change.recoveryNote().isEmpty())
            reportTipsWait(form_, change.recoveryNote());
        MbdbIndex records = change.readManifest();
        change.stageCopy(name, callDbFolder_.absoluteFilePath(name));
        const CallDbBackupPath where = callDbBackupPath(name);
        // Hash, times and the new size; the record keeps its mode, inode and owner.
        change.addToIndex(records, where.domain, where.path);
        change.stageManifest(records);
        change.commit();
    } catch (const std::exception& e) {
        if (begun)
            db.rollback();
        db.close();
        reportError(form_, e);
        return;
    } catch (int) {
        if (begun)
            db.rollback();
        db.close();
        return;
    }
    reportSuccess(form_, QString());
}
