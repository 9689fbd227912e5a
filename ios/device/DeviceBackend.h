#pragma once
// The seam over the device library: devices are named by their UDID. The
// real implementation speaks to usbmuxd through libimobiledevice
// (ImobiledeviceBackend); tests install a fake. Only the mobiledevice_*
// functions (mobiledevice.h) use it directly.
#include "CFType.h"

#include <QString>

#include <functional>
#include <memory>

class ServiceConnection;

enum class DeviceEvent { Arrived, Left };

// One connection to a device's lockdown service. The session steps are called
// in the order connect, isPaired, pair (only when not paired),
// validatePairing, startSession; every step returns 0 or the library's error
// code. Destroying the object disconnects. Used by one thread at a time.
class DeviceConnection {
public:
    virtual ~DeviceConnection() = default;
    virtual bool isPaired() = 0;
    virtual int pair() = 0;
    virtual int validatePairing() = 0;
    virtual int startSession() = 0;
    virtual void stopSession() = 0;
    // An empty domain or key is passed as none: an empty key reads the whole
    // domain as one dictionary. Empty when the device has no such value.
    virtual CFType copyValue(const QString& domain, const QString& key) = 0;
    // The domain and key are passed as given; value is copied, the caller keeps it.
    virtual int setValue(const QString& domain, const QString& key, const CFType& value) = 0;
    // Starts the named service; on 0, out holds its connection.
    virtual int startService(const QString& name, std::unique_ptr<ServiceConnection>& out) = 0;
};

class DeviceBackend {
public:
    // Called on a thread of the backend, never on the caller's.
    using EventHandler = std::function<void(DeviceEvent event, const QString& udid)>;

    virtual ~DeviceBackend() = default;
    // True when the device service (usbmuxd) answers or is installed and
    // starts on demand; else false with reason.
    virtual bool probe(QString& reason) = 0;
    // Starts delivering arrivals (devices present at the time included) and
    // departures to handler, replacing an earlier handler. False with reason
    // when the service cannot be reached.
    virtual bool subscribe(EventHandler handler, QString& reason) = 0;
    // After return no handler runs or will run.
    virtual void unsubscribe() = 0;
    // Connects to the device's lockdown service; on 0, out holds the connection.
    virtual int connect(const QString& udid, std::unique_ptr<DeviceConnection>& out) = 0;
};
