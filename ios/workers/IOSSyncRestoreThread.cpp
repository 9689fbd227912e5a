/*
 * Drives the restore loop. Each pass opens a fresh session and cache transaction and lets
 * restoreBatch handle up to batchSize items starting at done. It then finishes the session and
 * commits. reportItem advances done, and that is what moves the loop forward. A cancel or failure
 * rolls back only the current batch.
 */
#include "IOSSyncRestoreThread.h"

#include "SyncSession.h"
#include "ios/device/IOSDevice.h"
#include "localdb/AbsLocalDb.h"
#include "DeviceCancelScope.h"
#include "gui/ProgressForm.h"

#include <algorithm>
#include <exception>

IOSSyncRestoreThread::IOSSyncRestoreThread(IOSDevice* device, AbsLocalDb* database, ProgressForm* form,
                                           QString shortName, int total, int batchSize, QObject* parent)
    : QThread(parent),
      device(device),
      form(form),
      total(total),
      database(database),
      shortName(std::move(shortName)),
      batchSize(batchSize) {}

void IOSSyncRestoreThread::checkCancelled() const {
    if (form->cancelled())
        throw -1;
}

void IOSSyncRestoreThread::reportItem(const QString& countText) {
    ++done;
    // For example, 7 of 20 items shows 35 % with the text filled as 7 and 20.
    reportProgress(form, QString(), int(double(done) / double(total) * 100), countText.arg(done).arg(total));
}

void IOSSyncRestoreThread::run() {
    bool inTransaction = false;
    const auto rollback = [&] {
        if (!inTransaction)
            return;
        // The flag is cleared first so the rollback runs at most once.
        inTransaction = false;
        try {
            database->endTransaction(false);
        } catch (const std::exception&) {
            // The failure that brought us here is the one to report.
        }
    };
    if (const QString status = startStatus(); !status.isEmpty())
        reportProgress(form, status, 0, QString());
    const DeviceCancelScope cancel(form);
    try {
        // prepare has reported its own error when it returns false, so the run ends here without
        // success text.
        if (!prepare())
            return;
        // restoreBatch must call reportItem once per item, since only done advances this loop.
        // With total 45 and batchSize 20, the batches cover 20, 20 and 5 items; with total 0, no
        // session opens.
        while (done < total) {
            SyncSession session(device->device, shortName);
            database->beginTransaction();
            inTransaction = true;
            restoreBatch(session, done, std::min(total - done, batchSize));
            // The session is finished before the cache commits, so a batch the device rejects is
            // rolled back in the cache.
            session.finish();
            inTransaction = false;
            database->endTransaction(true);
        }
        reportSuccess(form, successText());
    } catch (int) {
        rollback();
    } catch (const std::exception& e) {
        rollback();
        // The session's errors quote the device's reply already escaped.
        reportError(form, QString::fromUtf8(e.what()));
    }
}
