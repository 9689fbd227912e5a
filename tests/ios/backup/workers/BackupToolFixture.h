#pragma once
// The fake backup tool installed for one test: QUILLOBARTE_BACKUP_TOOL names
// the built fake program, its state folder is a fresh temporary folder, and
// the fake device backend holds one attached device with disk usage.
#include "FakeDeviceBackend.h"
#include "ios/device/mobiledevice.h"
#include "tools/ios/FakeBackupTool.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

class BackupToolTest : public ::testing::Test {
protected:
    static inline const QString kUdid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        qputenv("QUILLOBARTE_BACKUP_TOOL", QV_FAKE_BACKUP_TOOL);
        qputenv("QUILLOBARTE_FAKE_BACKUP_STATE", state().toUtf8());
        qunsetenv("QUILLOBARTE_BACKUP_RESTORE_FLAGS");
        tool.emplace(state());
        backend = std::make_shared<FakeDeviceBackend>();
        CFType values = CFType::newDictionary();
        values.set(QStringLiteral("UniqueDeviceID"), CFType::fromString(kUdid));
        backend->addDevice(kUdid, values);
        backend->attach(kUdid);
        ASSERT_TRUE(backend->waitForEvents());
        mobiledevice_install_backend(backend);
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message));
    }
    void TearDown() override {
        mobiledevice_install_backend(nullptr);
        qunsetenv("QUILLOBARTE_BACKUP_TOOL");
        qunsetenv("QUILLOBARTE_FAKE_BACKUP_STATE");
    }

    QString state() const { return tmp.filePath(QStringLiteral("state")); }
    QString root() const { return tmp.filePath(QStringLiteral("root")); }
    void setDiskUsageMB(qint64 totalMB, qint64 freeMB) {
        CFType usage = CFType::newDictionary();
        usage.set(QStringLiteral("TotalDataCapacity"), CFType::fromLongLong(totalMB * 1024 * 1024))
            .set(QStringLiteral("AmountDataAvailable"), CFType::fromLongLong(freeMB * 1024 * 1024));
        backend->setDomain(kUdid, QStringLiteral("com.apple.disk_usage"), usage);
    }

    QTemporaryDir tmp;
    std::optional<FakeBackupTool> tool;
    std::shared_ptr<FakeDeviceBackend> backend;
};
