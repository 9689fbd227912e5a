#include "IOSSyncLoadThread.h"

#include "SyncSession.h"
#include "ios/device/IOSDevice.h"
#include "localdb/AbsLocalDb.h"
#include "gui/ProgressForm.h"

#include <exception>

IOSSyncLoadThread::IOSSyncLoadThread(IOSDevice* device, AbsLocalDb* database, ProgressForm* form,
                                     QString shortName, QObject* parent)
    : QThread(parent), device(device), database(database), form(form), shortName(std::move(shortName)) {}

void IOSSyncLoadThread::run() {
    reportProgress(form, status(), 99, QString());
    bool inTransaction = false;
    try {
        QList<CFType> batches;
        {
            SyncSession session(device->device, shortName);
            batches = session.loadAll();
        }
        database->deleteDatabase();
        database->beginTransaction();
        inTransaction = true;
        store(batches);
        inTransaction = false;
        database->endTransaction(true);
        reportSuccess(form, QString());
    } catch (const std::exception& e) {
        if (inTransaction) {
            try {
                database->endTransaction(false);
            } catch (const std::exception&) {
                // The failure being reported is the one that matters.
            }
        }
        // The session's errors quote the device's reply already escaped for
        // the box's rich text.
        reportError(form, errorText(QString::fromUtf8(e.what())));
    }
}
