#pragma once
// A simulated usbmuxd on a UNIX socket, for testing the real backend with the
// real libimobiledevice: it speaks the usbmuxd plist protocol (ListDevices,
// Listen with Attached/Detached events, Connect, ReadPairRecord, ReadBUID)
// and, behind Connect, lockdown's framed requests (GetValue, SetValue, Pair,
// ValidatePair, StartSession, StopSession, StartService, Goodbye) without
// TLS, and the services themselves. Devices, values, scripted results and
// services all come from a FakeDeviceBackend used as the device model, so a
// test sees the same recorded steps whichever backend it drives.
//
// Point libusbmuxd at it with USBMUXD_SOCKET_ADDRESS=socketAddress().
// Destroying it closes every connection and joins its threads.
#include "FakeDeviceBackend.h"

#include <QTemporaryDir>

class FakeServicePeer;

class FakeUsbmuxd {
public:
    // socketPath: where to listen (a usbmuxd that comes and goes on one
    // path); empty: a fresh temporary folder.
    explicit FakeUsbmuxd(FakeDeviceBackend& model, const QString& socketPath = {});
    ~FakeUsbmuxd();
    FakeUsbmuxd(const FakeUsbmuxd&) = delete;
    FakeUsbmuxd& operator=(const FakeUsbmuxd&) = delete;

    bool isListening() const { return listenFd_ >= 0; }
    QByteArray socketAddress() const;
    // Tells every listener that the device has been paired (usbmuxd's third event).
    void announcePaired(const QString& udid);
    // Runs on the simulated usbmuxd's thread before it answers each request
    // of a client (its MessageType: "ListDevices", "ReadPairRecord",
    // "ReadBUID", "Connect", ...), each of which the library sends over a
    // connection of its own: a test holds a connection back with it, as a
    // slow device does. Empty: none.
    void setBeforeRequest(std::function<void(const QString& type)> hook);

private:
    void acceptLoop();
    void serveClient(const std::shared_ptr<FakeServicePeer>& peer);
    void serveLockdown(FakeServicePeer& peer, const QString& udid);
    void bridge(FakeServicePeer& peer, ServiceConnection& service);
    void onEvent(DeviceEvent event, const QString& udid);
    quint32 deviceId(const QString& udid);
    QString udidOf(quint32 id);
    QStringList presentDevices();
    CFType attachedMessage(const QString& udid);
    CFType attachedMessageLocked(const QString& udid);  // the id exists already
    void start(std::function<void()> work);

    FakeDeviceBackend& model_;
    QTemporaryDir dir_;
    QByteArray path_;  // the socket's file
    int listenFd_ = -1;

    std::mutex mutex_;  // guards everything below
    bool stopping_ = false;
    QHash<QString, quint32> ids_;
    // Devices as announced so far: what Listen and ListDevices report, so a
    // listener never hears of one arrival twice.
    QStringList present_;
    quint16 nextPort_ = 49152;
    QHash<quint16, std::shared_ptr<ServiceConnection>> services_;  // started, not yet connected
    std::vector<std::shared_ptr<FakeServicePeer>> peers_;
    std::vector<std::shared_ptr<FakeServicePeer>> listeners_;
    std::vector<std::thread> threads_;
    std::function<void(const QString&)> beforeRequest_;
};
