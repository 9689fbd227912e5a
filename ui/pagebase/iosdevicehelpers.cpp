#include "iosdevicehelpers.h"

#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ui/pagebase/LoadItunesBackupDlg.h"
#include "ui/pagebase/PasscodeDlg.h"
#include "ios/device/IOSDevice.h"
#include "ios/device/mobiledevice.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "ui/pagebase/RunWorker.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <exception>
#include <memory>

namespace iosdevicehelpers {

namespace {

// The text and a picture of the setting to change; both are constants.
BoxText warning(const char* text, const char* picture) {
    return BoxText::rich(
        QStringLiteral("%1<br/><br/><img src=\"%2\"/>").arg(QString::fromUtf8(text), QLatin1String(picture)));
}

// One read of a device's backup settings. Its wait for the device's
// lockdown answer cannot be broken, so a Cancel leaves it to end on its own
// (the device answers, or the library's receive limit passes); until then a
// new check of that device waits for this read instead of asking a device
// that does not answer once more.
struct SettingsRead {
    CFType settings;                // written by the worker before it ends
    QPointer<ProgressForm> waiter;  // the dialog that waits for it now, if any
};

// The reads under way, by device. GUI thread only.
QHash<QString, std::shared_ptr<SettingsRead>>& readsUnderWay() {
    static QHash<QString, std::shared_ptr<SettingsRead>> reads;
    return reads;
}

std::shared_ptr<SettingsRead> settingsRead(const QString& udid) {
    if (std::shared_ptr<SettingsRead> read = readsUnderWay().value(udid))
        return read;
    auto read = std::make_shared<SettingsRead>();
    readsUnderWay().insert(udid, read);
    runDetached(
        [read, udid] {
            try {
                read->settings =
                    mobiledevice_copy_values(udid, {QString()}, QStringLiteral("com.apple.mobile.backup")).value(0);
            } catch (const std::exception& e) {
                qDebug("backup settings not read, the check passes: %s", e.what());
            }
        },
        QCoreApplication::instance(),
        [read, udid] {
            readsUnderWay().remove(udid);
            if (read->waiter)
                reportSuccess(read->waiter, QString());
        });
    return read;
}

}  // namespace

bool checkBackupSettings(const IOSDevice& device, bool checkCloud, bool checkEncrypt, QWidget* parent) {
    // On a worker, so a device that stops answering freezes nothing; Cancel
    // ends the check at once and leaves the read behind.
    const std::shared_ptr<SettingsRead> read = settingsRead(device.device);
    ProgressForm form(QObject::tr("Reading the iPhone's backup settings..."), parent);
    read->waiter = &form;
    if (execDialog(form) != 1 || form.cancelled())
        return false;
    const CFType settings = read->settings;
    BoxText refusal;
    if (checkCloud && settings.value(QStringLiteral("CloudBackupEnabled")).toBool(false))
        refusal = warning("Failed to transfer data to device. Please turn off iCloud backup on your iPhone to try "
                          "again.",
                          ":res/close_icloudbk.jpg");
    else if (checkEncrypt && settings.value(QStringLiteral("WillEncrypt")).toBool(false))
        refusal = warning("Failed to transfer data to device. Your iTunes backup is encrypted. Please run iTunes "
                          "on computer and then uncheck \"Encrypt iPhone backup\" option to try again.",
                          ":res/close_itunesbkenc.jpg");
    if (refusal.isEmpty())
        return true;
    showWarningBox(refusal);
    return false;
}

bool readBackupSummary(const QSharedPointer<BackupManifest>& manifest, QWidget* parent) {
    ProgressForm form(QObject::tr("Reading the backup..."), parent);
    return runDetachedJob(form, [manifest] { manifest->readManifestPlist(); });
}

bool readBackupIndex(BackupManifest& manifest, QWidget* parent) {
    ProgressForm form(QObject::tr("Reading the backup's file list..."), parent);
    const bool loaded = runJob(form, [&] { manifest.load(); });
    // A Cancel does not stop the load, which may undo a change and keep a
    // file aside; a failed load told that in its error and cleared it.
    showRecoveryNote(manifest);
    return loaded;
}

void showRecoveryNote(const BackupManifest& manifest) {
    if (!manifest.recoveryNote().isEmpty())
        showWarningBox(manifest.recoveryNote());
}

QSharedPointer<BackupManifest> chooseItunesBackup(QWidget* parent,
                                                  const std::function<bool(BackupManifest&)>& unlocked) {
    LoadItunesBackupDlg chooser(parent);
    if (execDialog(chooser) != 1)
        return {};
    const QSharedPointer<BackupManifest> backup = chooser.chosenBackup();
    if (!backup || (backup->info().IsEncrypted && !unlocked(*backup)))
        return {};
    return readBackupIndex(*backup, parent) ? backup : nullptr;
}

bool loadBackupManifest(DeviceRunSession& session, const QString& backupFolder, QWidget* parent) {
    auto manifest = QSharedPointer<BackupManifest>::create(backupFolder);
    if (!readBackupSummary(manifest, parent))
        return false;
    if (manifest->info().IsEncrypted) {
        PasscodeDlg dialog(manifest.data());
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
    }
    if (!readBackupIndex(*manifest, parent))
        return false;
    session.backupManifest = manifest;
    return true;
}

BackupManifest* sharedDeviceBackup(IOSDevice& device, DeviceRunSession& session, const QString& title, QWidget* parent) {
    if (!session.backupTime.isValid()) {
        ProgressForm form(title, parent);
        IOSMobileBackupThread backup(&device, &form, parent);
        if (!runWorker(form, backup))
            return nullptr;
        session.backupTime = QDateTime::currentDateTime();
        session.backupFolder = backup.rootDir().filePath(device.uniqueDeviceId);
    }
    if (!session.manifestTime.isValid()) {
        // A backup whose manifest was not read (a password not given) is
        // never worked from: the caller ends as after a failed step.
        if (!loadBackupManifest(session, session.backupFolder, parent))
            return nullptr;
        session.manifestTime = QDateTime::currentDateTime();
    }
    return session.backupManifest.data();
}

}  // namespace iosdevicehelpers
