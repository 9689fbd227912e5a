#include "IOSDeviceInfoForm.h"

#include "core/FileUtils.h"
#include "ios/device/IOSDevice.h"
#include "shell/ShellResources.h"

#include <QLabel>

IOSDeviceInfoForm::IOSDeviceInfoForm(const IOSDevice* device, QWidget* parent) : AbsMainForm(parent) {
    setObjectName(QStringLiteral("IOSDeviceInfoForm"));
    parts = deviceinfo::build(
        this, device->deviceName,
        QStringLiteral("<img src=\"%1\" height=\"150\"/>").arg(shellres::icon(QStringLiteral("iphone-big.png"))),
        {{{tr("<b style=\"font-style:italic;\">Device:</b>"), device->modelName()},
          {tr("<b style=\"font-style:italic;\">IOS Version:</b>"), device->productVersion},
          {tr("<b style=\"font-style:italic;\">Serial:</b>"), device->serialNumber},
          {tr("<b style=\"font-style:italic;\">Device ID:</b>"), device->uniqueDeviceId},
          {tr("<b style=\"font-style:italic;\">IMEI:</b>"), device->imei}}},
        tr("<b style=\"font-style:italic;\">Cache Path:</b>"), device->cacheDir().absolutePath(), 271, 270);
    connect(parts.values[5], &QLabel::linkActivated, this, &IOSDeviceInfoForm::openBackupFolder);
}

void IOSDeviceInfoForm::openBackupFolder(const QString& path) { openInExplorer(path); }
