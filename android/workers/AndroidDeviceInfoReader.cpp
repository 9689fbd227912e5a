/*
 * Opens the phone's device-info service on a fresh local port, takes the "$hello:" line as the
 * description, answers "$bye:", and fills the device record only after the socket is closed.
 */
#include "AndroidDeviceInfoReader.h"

#include "android/simpleprotocol.h"

#include <QTcpSocket>

#include <memory>

void AndroidDeviceInfoReader::read(AndroidDevice& device) {
    const QString url = QStringLiteral("backup://127.0.0.1:%1/device-info").arg(simpleprotocol::nextLocalPort());
    std::unique_ptr<QTcpSocket> socket(device.openService(url, AndroidDevice::kOpenTimeoutMs));
    const QString hello = simpleprotocol::readCommand(socket.get(), kHelloTimeoutMs);
    // The line's prefix is not checked: everything after its first seven characters is parsed.
    const QString description = hello.mid(7);  // after "$hello:"
    simpleprotocol::sendCommand(socket.get(), QStringLiteral("$bye:"), QString(), true, AndroidDevice::kOpenTimeoutMs);
    socket->disconnectFromHost();
    socket.reset();
    device.parseDeviceInfo(description);
}

QString AndroidDeviceInfoReader::tooOldMessage() {
    return QStringLiteral("Quillobarte Data Sync on Android is too old. %1 needed. Please update it from Google Play.")
        .arg(QLatin1String(kNeededVersion));
}
