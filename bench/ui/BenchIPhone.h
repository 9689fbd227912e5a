#pragma once
// The simulated iPhone of the page benchmarks: a fake backend with one
// device whose file service serves a temporary folder that the benchmark
// fills first; attach() installs it for the process.
#include "FakeAfcService.h"
#include "FakeDeviceBackend.h"
#include "ios/device/IOSDevice.h"
#include "mobiledevice.h"

#include <QTemporaryDir>

#include <memory>

struct BenchIPhone {
    explicit BenchIPhone(const QString& udid) : udid(udid), backend(std::make_shared<FakeDeviceBackend>()) {
        backend->addDevice(udid, CFType::newDictionary());
        auto afc = std::make_shared<FakeAfcDevice>();
        const QString served = root();
        backend->addService(QString::fromLatin1(FakeAfcService::kName),
                            [afc, served](const QString&) { return std::make_unique<FakeAfcService>(afc, served); });
    }
    ~BenchIPhone() { mobiledevice_install_backend(nullptr); }
    BenchIPhone(const BenchIPhone&) = delete;
    BenchIPhone& operator=(const BenchIPhone&) = delete;

    void attach() {
        backend->attach(udid);
        mobiledevice_install_backend(backend);
    }
    QString root() const { return dir.path(); }
    // The device's record, as the device tree holds it.
    IOSDevice record() const {
        IOSDevice device;
        device.device = udid;
        device.uniqueDeviceId = udid;
        return device;
    }

    QString udid;
    QTemporaryDir dir;
    std::shared_ptr<FakeDeviceBackend> backend;
};
