#include "SimIPhone.h"

#include "core/FileUtils.h"

#include <QFile>
#include <QSettings>

namespace {

CFType str(const QString& s) { return CFType::fromString(s); }

}  // namespace

SimIPhone::SimIPhone(const QString& stateFolder, const QString& udid, const QString& socketPath)
    : state_(stateFolder), udid_(udid), model_(std::make_unique<FakeDeviceBackend>()) {
    model_->addDevice(udid_, lockdownValues(udid_, deviceFolder()));
    CFType backup = CFType::newDictionary();
    backup.set(QStringLiteral("WillEncrypt"), CFType::fromBool(false));
    backup.set(QStringLiteral("CloudBackupEnabled"), CFType::fromBool(false));
    model_->setDomain(udid_, QStringLiteral("com.apple.mobile.backup"), backup);
    CFType disk = CFType::newDictionary();
    disk.set(QStringLiteral("TotalDiskCapacity"), CFType::fromLongLong(kDiskCapacity));
    disk.set(QStringLiteral("TotalDataCapacity"), CFType::fromLongLong(kDiskCapacity));
    disk.set(QStringLiteral("AmountDataAvailable"), CFType::fromLongLong(kDiskAvailable));
    model_->setDomain(udid_, QStringLiteral("com.apple.disk_usage"), disk);
    restartsSeen_ = restartLines();
    usbmuxd_ = std::make_unique<FakeUsbmuxd>(*model_, socketPath);
    model_->attach(udid_);
}

SimIPhone::~SimIPhone() {
    usbmuxd_.reset();  // its connections use the model
    model_.reset();
}

QDir SimIPhone::deviceFolder() const { return QDir(state_.absoluteFilePath(QStringLiteral("devices/") + safeFileName(udid_))); }

CFType SimIPhone::lockdownValues(const QString& udid, const QDir& deviceFolder) {
    const QSettings info(deviceFolder.absoluteFilePath(QStringLiteral("device.ini")), QSettings::IniFormat);
    CFType values = CFType::newDictionary();
    values.set(QStringLiteral("UniqueDeviceID"), str(udid));
    values.set(QStringLiteral("DeviceName"), str(info.value(QStringLiteral("name"), QStringLiteral("Sim iPhone")).toString()));
    values.set(QStringLiteral("ProductVersion"), str(QStringLiteral("8.4")));
    values.set(QStringLiteral("ProductType"), str(info.value(QStringLiteral("productType"), QStringLiteral("iPhone7,2")).toString()));
    values.set(QStringLiteral("SerialNumber"), str(info.value(QStringLiteral("serial"), QStringLiteral("SIMIPHONE001")).toString()));
    values.set(QStringLiteral("InternationalMobileEquipmentIdentity"), str(QStringLiteral("013977000000001")));
    values.set(QStringLiteral("MobileSubscriberCountryCode"),
               str(info.value(QStringLiteral("countryCode"), QStringLiteral("310")).toString()));
    return values;
}

int SimIPhone::restartLines() const {
    QFile f(state_.absoluteFilePath(QStringLiteral("restarts.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (QString::fromUtf8(line.trimmed()) == udid_)
            ++n;
    return n;
}

int SimIPhone::checkRestarts() {
    const int lines = restartLines();
    const int restarts = lines - restartsSeen_;
    restartsSeen_ = lines;
    for (int i = 0; i < restarts; ++i) {
        model_->detach(udid_);
        model_->waitForEvents();
        model_->attach(udid_);
    }
    return std::max(restarts, 0);
}
