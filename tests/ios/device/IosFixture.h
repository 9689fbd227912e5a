#pragma once
// A fake backend installed for one test, with one attached device.
#include "FakeDeviceBackend.h"
#include "mobiledevice.h"

#include <gtest/gtest.h>

class IosFixture : public ::testing::Test {
protected:
    static inline const QString kUdid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    void SetUp() override {
        backend = std::make_shared<FakeDeviceBackend>();
        CFType values = CFType::newDictionary();
        values.set(QStringLiteral("UniqueDeviceID"), CFType::fromString(kUdid))
            .set(QStringLiteral("DeviceName"), CFType::fromString(QStringLiteral("Ann's iPhone")))
            .set(QStringLiteral("ProductVersion"), CFType::fromString(QStringLiteral("7.0.4")))
            .set(QStringLiteral("ProductType"), CFType::fromString(QStringLiteral("iPhone6,1")))
            .set(QStringLiteral("InternationalMobileEquipmentIdentity"), CFType::fromString(QStringLiteral("35")))
            .set(QStringLiteral("SerialNumber"), CFType::fromString(QStringLiteral("F17KX")));
        backend->addDevice(kUdid, values);
        CFType backup = CFType::newDictionary();
        backup.set(QStringLiteral("CloudBackupEnabled"), CFType::fromBool(true))
            .set(QStringLiteral("WillEncrypt"), CFType::fromBool(false));
        backend->setDomain(kUdid, QStringLiteral("com.apple.mobile.backup"), backup);
        backend->attach(kUdid);
        ASSERT_TRUE(backend->waitForEvents());
        mobiledevice_install_backend(backend);
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message));
    }

    void TearDown() override {
        mobiledevice_unsubscribe();
        mobiledevice_install_backend(nullptr);
    }

    std::shared_ptr<FakeDeviceBackend> backend;
};
