#pragma once
// One entry of adb's device list. Travels by value in queued signals, so it is
// registered with Qt's meta-type system under the name "AdbDevice".
#include <QMetaType>
#include <QString>

class AdbDevice {
public:
    QString line;    // the whole line as adb printed it, trimmed
    QString serial;  // first white-space separated token
    QString state;   // second token: "device" when usable, "offline", "unauthorized", ...

    // The state is "device", ignoring case.
    bool isReady() const;
    // The state is "offline" or "unauthorized", ignoring case.
    bool isUnavailable() const;
    // Registers the meta-type; safe to call more than once, from any thread.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(AdbDevice)
