#pragma once
// The device backend over libimobiledevice and usbmuxd. Only USB devices are
// reported (a device seen over the network as well would otherwise arrive
// twice under one UDID). Lockdown sessions use the pair record that usbmuxd
// keeps for the device; service connections use TLS when the device asks.
#include "DeviceBackend.h"

#include <mutex>

class ImobiledeviceBackend final : public DeviceBackend {
public:
    // Makes the process ignore SIGPIPE (unless it handles it already): the
    // library's TLS writes would otherwise end it when a device goes away.
    ImobiledeviceBackend();
    ~ImobiledeviceBackend() override;

    bool probe(QString& reason) override;
    bool subscribe(EventHandler handler, QString& reason) override;
    void unsubscribe() override;
    int connect(const QString& udid, std::unique_ptr<DeviceConnection>& out) override;

    // Called by the library's event thread.
    void dispatch(DeviceEvent event, const QString& udid);

private:
    std::mutex mutex_;  // guards handler_ and subscribed_
    EventHandler handler_;
    bool subscribed_ = false;
};
