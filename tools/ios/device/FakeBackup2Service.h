#pragma once
// A simulated backup service ("com.apple.mobilebackup2"): the DeviceLink
// handshake, then every process message is recorded; "Hello" and
// "EnableCloudBackup" get a "Response" with the scripted error code (and,
// for "Hello", the scripted protocol version unless it is negative).
#include "CFType.h"
#include "FakeDeviceLink.h"
#include "FakeService.h"

#include <QList>
#include <QString>

#include <memory>

class FakeServicePeer;

// Records every message received after the handshake.
class FakeBackup2Device : public FakeMessageLog {
public:
    int helloError = 0;
    double protocolVersion = 2.1;  // negative: "ProtocolVersion" left out
    int cloudError = 0;
    QString responseName = QStringLiteral("Response");
};

class FakeBackup2Service final : public FakeService {
public:
    inline static const char kName[] = "com.apple.mobilebackup2";
    // device: set up before the service starts; only its records change afterwards.
    explicit FakeBackup2Service(std::shared_ptr<FakeBackup2Device> device) : device_(std::move(device)) {}
    void serve(FakeServicePeer& peer) override;

private:
    std::shared_ptr<FakeBackup2Device> device_;
};
