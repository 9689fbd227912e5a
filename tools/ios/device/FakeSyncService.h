#pragma once
// A simulated synchronisation service ("com.apple.mobilesync"), a scripted
// DeviceLink peer: the handshake, the data class answer, the device's
// record batches (each waiting for its acknowledgement), remapping of the
// records it is sent (each id to a device id), the session finish and
// clearing. It records every message it receives, in order.
#include "CFType.h"
#include "FakeDeviceLink.h"
#include "FakeService.h"
#include "FakeStall.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include <memory>
#include <mutex>

class FakeServicePeer;

struct FakeSyncScript {
    bool readyFirst = false;  // "DLMessageDeviceReady" at once, no version exchange
    QString readyAnswer = QStringLiteral("DLMessageDeviceReady");
    QString dataClassAnswer = QStringLiteral("SDMessageSyncDataClassWithComputer");
    // Element 2 of each "SDMessageProcessChanges" the device sends when asked
    // for all records; usually records dictionaries (id -> record).
    QList<CFType> batches;
    // The batches of a data class ("com.apple.Contacts", ...), in place of
    // batches when that class is asked for.
    QHash<QString, QList<CFType>> classBatches;
    QString remapAnswer = QStringLiteral("SDMessageRemapRecordIdentifiers");
    QString remapPrefix = QStringLiteral("device-");  // device id = prefix + sent id
    // When set, the device id of a sent id instead; an empty answer leaves
    // that id out of the remap.
    std::function<QString(const QString& sentId)> remap;
    // The n-th "SDMessageProcessChanges" received by this device, counted
    // from 1 over all sessions, is answered with a wrong message (0: never).
    int failProcessChangesAt = 0;
    // The message ("SDMessageGetAllRecordsFromDevice", an acknowledgement
    // of a batch, "SDMessageFinishSessionOnDevice", ...) the device's stall,
    // when armed, answers with silence.
    QString stallAt;
};

class FakeSyncDevice : public FakeMessageLog {
public:
    FakeStall stall;  // where the script's stallAt says

    void setScript(const FakeSyncScript& script);
    FakeSyncScript script() const;  // the batches are shared and must only be read
    // Counts one received "SDMessageProcessChanges"; returns its number from 1.
    int countProcessChanges() { return ++processChanges_; }

private:
    std::atomic<int> processChanges_{0};
    mutable std::mutex mutex_;
    FakeSyncScript script_;
};

class FakeSyncService final : public FakeService {
public:
    inline static const char kName[] = "com.apple.mobilesync";
    explicit FakeSyncService(std::shared_ptr<FakeSyncDevice> device) : device_(std::move(device)) {}
    void serve(FakeServicePeer& peer) override;

private:
    std::shared_ptr<FakeSyncDevice> device_;
};
