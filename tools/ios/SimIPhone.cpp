/*
 * Assembles one simulated iPhone from its device folder: a FakeDeviceBackend with lockdown values,
 * backup and disk-usage domains, and factories for the file, installation proxy, house_arrest and
 * sync services, then a FakeUsbmuxd on the socket and the device attached. Service factories run
 * per connection, so sync records are reread at every start, while the app list and containers are
 * fixed at construction. checkRestarts() compares how many restarts.txt lines name this device
 * with the count last seen, and detaches and reattaches the device once per new line.
 */
#include "SimIPhone.h"

#include "FakeAfcService.h"
#include "FakeInstallationProxyService.h"
#include "FakeSyncService.h"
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
    addFileServices();
    addSyncService();
    // Lines already in restarts.txt, from restores before this start, are counted as seen so they
    // cause no restart.
    restartsSeen_ = restartLines();
    usbmuxd_ = std::make_unique<FakeUsbmuxd>(*model_, socketPath);
    // The device is attached only after its domains and services exist and usbmuxd has been
    // created.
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
    // ProductVersion is always 8.4; device.ini's productVersion is not read here.
    values.set(QStringLiteral("ProductVersion"), str(QStringLiteral("8.4")));
    values.set(QStringLiteral("ProductType"), str(info.value(QStringLiteral("productType"), QStringLiteral("iPhone7,2")).toString()));
    values.set(QStringLiteral("SerialNumber"), str(info.value(QStringLiteral("serial"), QStringLiteral("SIMIPHONE001")).toString()));
    values.set(QStringLiteral("InternationalMobileEquipmentIdentity"), str(QStringLiteral("013977000000001")));
    values.set(QStringLiteral("MobileSubscriberCountryCode"),
               str(info.value(QStringLiteral("countryCode"), QStringLiteral("310")).toString()));
    return values;
}

void SimIPhone::addFileServices() {
    // One AFC device is shared by the file service and house_arrest; each connection gets its own
    // service object over it.
    auto afc = std::make_shared<FakeAfcDevice>();
    const QDir device = deviceFolder();
    const QString media = device.absoluteFilePath(QLatin1String(kMediaFolder));
    model_->addService(QString::fromLatin1(FakeAfcService::kName),
                       [afc, media](const QString&) { return std::make_unique<FakeAfcService>(afc, media); });
    QSettings info(device.absoluteFilePath(QStringLiteral("device.ini")), QSettings::IniFormat);
    info.beginGroup(QLatin1String(kAppsGroup));
    QList<QPair<QString, QString>> apps;
    QHash<QString, QString> containers;
    // Each key of the apps group is an app identifier with its name as value; its container is
    // AppDomain-<identifier> in the device folder.
    for (const QString& id : info.childKeys()) {
        apps.append({id, info.value(id).toString()});
        containers.insert(id, device.absoluteFilePath(QStringLiteral("AppDomain-") + safeFileName(id)));
    }
    // The installation proxy reply is built once here, so apps added to device.ini later are
    // listed only by a new SimIPhone.
    const QByteArray list = FakeInstallationProxyService::reply(apps, QStringLiteral("Complete"));
    model_->addService(QString::fromLatin1(FakeInstallationProxyService::kName), [list](const QString&) {
        return std::make_unique<FakeInstallationProxyService>(QList<QByteArray>{list});
    });
    model_->addService(QString::fromLatin1(FakeHouseArrestService::kName), [afc, containers](const QString&) {
        return std::make_unique<FakeHouseArrestService>(afc, containers);
    });
}

void SimIPhone::addSyncService() {
    const QString path = deviceFolder().absoluteFilePath(QLatin1String(kSyncRecordsFile));
    model_->addService(QString::fromLatin1(FakeSyncService::kName), [path](const QString&) {
        // The file is read inside the factory, so each start of the service sees its current
        // contents.
        QFile file(path);
        const CFType classes = CFType::fromPlistData(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        FakeSyncScript script;
        for (const auto& [dataClass, batches] : classes.items()) {
            QList<CFType>& list = script.classBatches[dataClass];
            // Batches are taken in order up to the first index at which at() gives an empty value.
            for (int i = 0; !batches.at(i).isEmpty(); ++i)
                list.append(batches.at(i));
        }
        auto device = std::make_shared<FakeSyncDevice>();
        device->setScript(script);
        return std::make_unique<FakeSyncService>(device);
    });
}

int SimIPhone::restartLines() const {
    QFile f(state_.absoluteFilePath(QStringLiteral("restarts.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    // Lines are trimmed and compared whole, so other devices' lines are not counted.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (QString::fromUtf8(line.trimmed()) == udid_)
            ++n;
    return n;
}

int SimIPhone::checkRestarts() {
    const int lines = restartLines();
    // Seen 2 and now 4 lines gives two restarts; a truncated file gives a negative count, no
    // restart and a return of 0, and the lower count becomes the new baseline.
    const int restarts = lines - restartsSeen_;
    restartsSeen_ = lines;
    // Each restart detaches the device, waits on the model's events, then attaches it again.
    for (int i = 0; i < restarts; ++i) {
        model_->detach(udid_);
        model_->waitForEvents();
        model_->attach(udid_);
    }
    return std::max(restarts, 0);
}
