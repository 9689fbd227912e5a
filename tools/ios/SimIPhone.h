#pragma once
// One simulated iPhone for trying the system without a device: the device
// model of the tests (FakeDeviceBackend) served by a simulated usbmuxd on a
// UNIX socket, so the application reaches it through its real backend with
// USBMUXD_SOCKET_ADDRESS. It answers lockdown as an iPhone on iOS 8.4 whose
// backups are neither encrypted nor made to iCloud; its files are those the
// fake backup tool keeps for it (<state>/devices/<UDID>, FakeBackupTool.h),
// so a backup reads them and a restore replaces them. After each restore the
// tool writes a line to <state>/restarts.txt: the iPhone then leaves and
// comes back, as a restarted device does.
//
// Its file service ("com.apple.afc") serves the device folder's
// MediaDomain/Media, the device's /var/mobile/Media. The apps of device.ini's
// [apps] group (identifier = name) are what the installation proxy lists;
// house_arrest serves each one's container, the folder AppDomain-<identifier>.
// Its synchronisation service sends the records of the device folder's
// sync-records.plist, a dictionary of data classes ("com.apple.Contacts",
// ...) each with its array of record batches (record id -> record), read
// at every start; the records it is sent are remapped, not kept.
#include "FakeDeviceBackend.h"
#include "FakeUsbmuxd.h"

#include <QDir>
#include <QString>

#include <memory>

class SimIPhone {
public:
    // socketPath: where the simulated usbmuxd listens (empty: a fresh
    // temporary folder). The device arrives at once.
    SimIPhone(const QString& stateFolder, const QString& udid, const QString& socketPath = {});
    ~SimIPhone();
    SimIPhone(const SimIPhone&) = delete;
    SimIPhone& operator=(const SimIPhone&) = delete;

    bool isListening() const { return usbmuxd_->isListening(); }
    QByteArray socketAddress() const { return usbmuxd_->socketAddress(); }
    QString udid() const { return udid_; }
    QDir deviceFolder() const;
    FakeDeviceBackend& model() { return *model_; }

    // Restarts the device once for each restore line about it that is new
    // since the last look; returns how many restarts that made.
    int checkRestarts();

    // The lockdown values of the default domain, from the device folder's
    // device.ini (name, productType, serial, countryCode).
    static CFType lockdownValues(const QString& udid, const QDir& deviceFolder);
    static constexpr char kMediaFolder[] = "MediaDomain/Media";
    static constexpr char kAppsGroup[] = "apps";
    static constexpr char kSyncRecordsFile[] = "sync-records.plist";
    // Capacity and free space as the disk_usage domain tells them.
    static constexpr qint64 kDiskCapacity = 64LL << 30;
    static constexpr qint64 kDiskAvailable = 40LL << 30;

private:
    int restartLines() const;
    void addFileServices();
    void addSyncService();

    QDir state_;
    QString udid_;
    std::unique_ptr<FakeDeviceBackend> model_;
    std::unique_ptr<FakeUsbmuxd> usbmuxd_;
    int restartsSeen_ = 0;
};
