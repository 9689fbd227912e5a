/*
 * Sends the backup worker to a fake backup tool through environment variables, and sends the
 * mobiledevice layer to a fake device backend, so worker tests need no real tool or device.
 * BackupToolTest prepares both and leaves one device attached. DeviceBackup adds a fake volume
 * provider and an IOSDevice, and backup() runs an IOSMobileBackupThread to its end through
 * workerrun::run. Order matters: the derived SetUp calls the base first, and its TearDown removes
 * the volume provider before the base uninstalls the backend.
 */
#pragma once
// The fake backup tool installed for one test: QUILLOBARTE_BACKUP_TOOL names
// the built fake program, its state folder is a fresh temporary folder, and
// the fake device backend holds one attached device with disk usage.
// DeviceBackup adds the device's record and one volume for its backups.
#include "FakeDeviceBackend.h"
#include "core/FileUtils.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/device/mobiledevice.h"
#include "platform/VolumeProvider.h"
#include "tests/ios/workers/WorkerRun.h"
#include "tools/ios/FakeBackupTool.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

class BackupToolTest : public ::testing::Test {
protected:
    // A 40-character hex udid. DeviceBackup uses it as both the device name and its unique id, and
    // backupFolder names the backup folder after it.
    static inline const QString kUdid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    void SetUp() override {
        // Everything else lives inside tmp, so an invalid temporary folder stops the test before
        // any variable is set.
        ASSERT_TRUE(tmp.isValid());
        qputenv("QUILLOBARTE_BACKUP_TOOL", QV_FAKE_BACKUP_TOOL);
        qputenv("QUILLOBARTE_FAKE_BACKUP_STATE", state().toUtf8());
        // Cleared so that no flags left in the environment reach these tests.
        qunsetenv("QUILLOBARTE_BACKUP_RESTORE_FLAGS");
        // Built only after the state variable is set, on the same state folder that the fake
        // program reads.
        tool.emplace(state());
        backend = std::make_shared<FakeDeviceBackend>();
        CFType values = CFType::newDictionary();
        values.set(QStringLiteral("UniqueDeviceID"), CFType::fromString(kUdid));
        backend->addDevice(kUdid, values);
        backend->attach(kUdid);
        // Waits until the attach has been processed, so the device is already present when the
        // backend is installed.
        ASSERT_TRUE(backend->waitForEvents());
        mobiledevice_install_backend(backend);
        QString message;
        // Loading reports failure through message; the test stops there because every worker needs
        // the libraries.
        ASSERT_TRUE(mobiledevice_load_libraries(message));
    }
    void TearDown() override {
        // Uninstalled before the fixture releases backend, so no later test reaches this one.
        mobiledevice_install_backend(nullptr);
        qunsetenv("QUILLOBARTE_BACKUP_TOOL");
        qunsetenv("QUILLOBARTE_FAKE_BACKUP_STATE");
    }

    QString state() const { return tmp.filePath(QStringLiteral("state")); }
    QString root() const { return tmp.filePath(QStringLiteral("root")); }
    // Megabytes become bytes: setDiskUsageMB(2, 1) stores 2097152 total and 1048576 available in
    // the device's disk_usage domain.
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

// The computer's volumes as a test sets them, counting the queries.
class FakeVolumes final : public VolumeProvider {
public:
    QList<Volume> volumes;
    // Mutable so the const override can count, and atomic because a worker thread may query while
    // the test reads it.
    mutable std::atomic<int> queries{0};
    QList<Volume> localWritableVolumes() const override {
        ++queries;
        return volumes;
    }
};

// The record of the volume chosen for device backups.
inline QString recordPath() { return appDataDir().absoluteFilePath(QStringLiteral("__quillobarte_iosbk_temp.path")); }

class DeviceBackup : public BackupToolTest {
protected:
    void SetUp() override {
        BackupToolTest::SetUp();
        // A record left by an earlier test would pick another volume, so it is removed before and
        // after each test.
        QFile::remove(recordPath());
        QDir().mkpath(vol());
        // One existing volume with 100 as its free room, so the choice is always this folder.
        volumes.volumes = {{vol(), 100}};
        setVolumeProvider(&volumes);
        device.device = kUdid;
        device.uniqueDeviceId = kUdid;
        device.productVersion = QStringLiteral("9.3.5");
    }
    void TearDown() override {
        setVolumeProvider(nullptr);
        QFile::remove(recordPath());
        BackupToolTest::TearDown();
    }
    QString vol() const { return tmp.filePath(QStringLiteral("volume")); }
    QString backupFolder() const { return vol() + "/__quillobarte_iosbk_temp/" + kUdid; }
    // whileRunning, when given, receives the form while the worker runs; tests use it to press
    // Cancel.
    workerrun::Outcome backup(const std::function<void(ProgressForm&)>& whileRunning = {}) {
        return workerrun::run([this](ProgressForm* f) { return std::make_unique<IOSMobileBackupThread>(&device, f); },
                              whileRunning);
    }

    FakeVolumes volumes;
    IOSDevice device;
};
