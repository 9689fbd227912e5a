#pragma once
// The device backend over libimobiledevice and usbmuxd. Only USB devices are
// reported (a device seen over the network as well would otherwise arrive
// twice under one UDID). Lockdown sessions use the pair record that usbmuxd
// keeps for the device; service connections use TLS when the device asks.
//
// usbmuxd comes and goes (udev starts it for the first device, it quits with
// the last), and the library's listener does not outlive it. So while
// subscribed a watcher thread compares usbmuxd's device list with what was
// reported, every second: what the listener missed is reported, and after a
// missed arrival the listener is made anew.
#include "DeviceBackend.h"

#include <QSet>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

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
    void watch();
    void stopWatching();

    std::mutex mutex_;  // guards handler_, present_ and stopping_
    EventHandler handler_;
    QSet<QString> present_;  // devices reported and not yet gone
    std::mutex libraryMutex_;  // serialises the library's (un)subscribe
    bool listening_ = false;  // the library's listener runs (under libraryMutex_)
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};
