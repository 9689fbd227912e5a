/*
 * Runs a full load. One session pulls every batch and is closed before the cache is touched. The
 * cache is then deleted and rebuilt by store inside one transaction. A cancel or failure rolls
 * back only once that transaction has begun.
 */
#include "IOSSyncLoadThread.h"

#include "SyncSession.h"
#include "ios/device/IOSDevice.h"
#include "localdb/AbsLocalDb.h"
#include "DeviceCancelScope.h"
#include "gui/ProgressForm.h"

#include <exception>

IOSSyncLoadThread::IOSSyncLoadThread(IOSDevice* device, AbsLocalDb* database, ProgressForm* form,
                                     QString shortName, QObject* parent)
    : QThread(parent), device(device), database(database), form(form), shortName(std::move(shortName)) {}

void IOSSyncLoadThread::run() {
    reportProgress(form, status(), 99, QString());
    bool inTransaction = false;
    const auto rollback = [&] {
        // Before beginTransaction there is nothing to roll back, so the cache file is left
        // untouched.
        if (!inTransaction)
            return;
        try {
            database->endTransaction(false);
        } catch (const std::exception&) {
            // The failure being reported is the one that matters.
        }
    };
    const DeviceCancelScope cancel(form);
    try {
        QList<CFType> batches;
        {
            // The block scope ends the session before the database is rewritten.
            SyncSession session(device->device, shortName);
            batches = session.loadAll();
        }
        // A cancel that arrives after the last reply still leaves the cache alone.
        if (form->cancelled())
            throw -1;  // the cache stays as it was
        database->deleteDatabase();
        database->beginTransaction();
        inTransaction = true;
        store(batches);
        // The flag is cleared before the commit, so a failing endTransaction(true) is not followed
        // by a rollback attempt.
        inTransaction = false;
        database->endTransaction(true);
        reportSuccess(form, QString());
    } catch (int) {
        rollback();
    } catch (const std::exception& e) {
        rollback();
        reportError(form, errorText(QString::fromUtf8(e.what())));
    }
}
