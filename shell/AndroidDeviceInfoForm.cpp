#include "AndroidDeviceInfoForm.h"

#include "android/AndroidDevice.h"
#include "core/FileUtils.h"
#include "shell/ShellResources.h"

#include <QLabel>

AndroidDeviceInfoForm::AndroidDeviceInfoForm(const AndroidDevice* device, QWidget* parent) : AbsMainForm(parent) {
    setObjectName(QStringLiteral("AndroidDeviceInfoForm"));
    parts = deviceinfo::build(
        this, device->displayName(),
        QStringLiteral("<img src=\"%1\" height=\"150\"/>").arg(shellres::icon(QStringLiteral("android-big.png"))),
        {{{tr("<b style=\"font-style:italic;\">Device:</b>"), device->displayName()},
          {tr("<b style=\"font-style:italic;\">Android Version:</b>"), device->sdk},
          {tr("<b style=\"font-style:italic;\">Device ID:</b>"), device->deviceId()},
          {tr("<b style=\"font-style:italic;\">Connecting Method:</b>"),
           device->wifi ? QStringLiteral("Wi-Fi") : QStringLiteral("USB")},
          {tr("<b style=\"font-style:italic;\">IMEI:</b>"), device->imei}}},
        tr("<b style=\"font-style:italic;\">Cache Path:</b>"), device->cacheDir().absolutePath(), 270, 271);
    connect(parts.values[5], &QLabel::linkActivated, this, &AndroidDeviceInfoForm::openBackupFolder);
}

void AndroidDeviceInfoForm::openBackupFolder(const QString& path) { openInExplorer(path); }
