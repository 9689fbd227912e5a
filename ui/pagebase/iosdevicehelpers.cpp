#include "iosdevicehelpers.h"

#include "ios/backup/BackupManifest.h"
#include "ui/pagebase/PasscodeDlg.h"
#include "ios/device/IOSDevice.h"
#include "ios/device/mobiledevice.h"
#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"

#include <exception>

namespace iosdevicehelpers {

namespace {

// The text and a picture of the setting to change; both are constants.
BoxText warning(const char* text, const char* picture) {
    return BoxText::rich(
        QStringLiteral("%1<br/><br/><img src=\"%2\"/>").arg(QString::fromUtf8(text), QLatin1String(picture)));
}

}  // namespace

bool checkBackupSettings(const IOSDevice& device, bool checkCloud, bool checkEncrypt) {
    BoxText refusal;
    try {
        const CFType settings =
            mobiledevice_copy_values(device.device, {QString()}, QStringLiteral("com.apple.mobile.backup")).value(0);
        if (settings.isEmpty())
            return true;
        if (checkCloud && settings.value(QStringLiteral("CloudBackupEnabled")).toBool(false))
            refusal = warning("Failed to transfer data to device. Please turn off iCloud backup on your iPhone to try "
                              "again.",
                              ":res/close_icloudbk.jpg");
        else if (checkEncrypt && settings.value(QStringLiteral("WillEncrypt")).toBool(false))
            refusal = warning("Failed to transfer data to device. Your iTunes backup is encrypted. Please run iTunes "
                              "on computer and then uncheck \"Encrypt iPhone backup\" option to try again.",
                              ":res/close_itunesbkenc.jpg");
    } catch (const std::exception& e) {
        qDebug("backup settings not read, the check passes: %s", e.what());
        return true;
    }
    if (refusal.isEmpty())
        return true;
    showWarningBox(refusal);
    return false;
}

bool loadBackupManifest(IOSDevice& device, const QString& backupFolder) {
    auto manifest = QSharedPointer<BackupManifest>::create(backupFolder);
    manifest->readManifestPlist();
    if (manifest->info().IsEncrypted) {
        PasscodeDlg dialog(manifest.data());
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
    }
    manifest->load();
    device.backupManifest = manifest;
    return true;
}

}  // namespace iosdevicehelpers
