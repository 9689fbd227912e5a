/*
 * Carries out the backup-based transfer to an iPhone as a chain of steps, each under its own
 * progress dialog, where a false from any step ends the chain: target, check, settings, confirm,
 * backup, reading, merge, restore. It also picks an iTunes backup to merge into and refuses
 * encrypted ones.
 */
#include "TransferFlows.h"

#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/backup/workers/IOSMobileRestoreThread.h"
#include "ui/pagebase/iosdevicehelpers.h"

#include <exception>

namespace transferflow {

bool toIPhoneByBackup(QWidget* page, const PageSource& source, const BackupTransfer& transfer) {
    const std::optional<PageSource> chosen = source.chooseTarget(page, PageSource::Kind::IOS);
    if (!chosen)
        return false;
    IOSDevice& target = *chosen->ios();
    if (transfer.check && !transfer.check(target))
        return false;
    if (!iosdevicehelpers::checkBackupSettings(target, true, true, page))
        return false;
    if (transfer.confirm && !transfer.confirm(target))
        return false;
    QDir root;
    {
        ProgressForm form(QObject::tr("IDS_BACKUPING_IOS_DEVICE"), page);
        IOSMobileBackupThread backup(&target, &form, page);
        if (!runWorker(form, backup))
            return false;
        root = backup.rootDir();
    }
    // Its summary and file list, read on a worker: a full backup's are big.
    const auto backup = QSharedPointer<BackupManifest>::create(root.filePath(target.uniqueDeviceId));
    try {
        ProgressForm form(QObject::tr("Reading the backup's file list..."), page);
        // The job captures the shared pointer, not a local, so it stays valid when a Cancel leaves
        // it running.
        if (!runDetachedJob(form, [backup] {
                backup->readManifestPlist();
                backup->load();
            }))
            return false;
    } catch (const std::exception& e) {
        showErrorBox(e);
        return false;
    }
    iosdevicehelpers::showRecoveryNote(*backup);
    // The restore runs only when merge returned true.
    return transfer.merge(*backup, target) &&
           runUnder<IOSMobileRestoreThread>(QObject::tr("Restoring the backup to the iPhone..."), page, &target, root);
}

QSharedPointer<BackupManifest> itunesBackupToMergeInto(QWidget* page, const QString& encryptedWarning) {
    // This callback always refuses, so an encrypted backup gets the warning and chooseItunesBackup
    // returns null.
    return iosdevicehelpers::chooseItunesBackup(page, [&](BackupManifest&) {
        showWarningBox(encryptedWarning);
        return false;
    });
}

}  // namespace transferflow
