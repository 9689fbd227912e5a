/*
 * Serves one backup connection: after the DeviceLink handshake it reads messages until the stream
 * ends and records each one in the shared device log. Only process messages named "Hello" or
 * "EnableCloudBackup" get an answer, a binary reply built from the device's scripted fields.
 */
#include "FakeBackup2Service.h"

#include "FakeDeviceLink.h"
#include "FakeServicePeer.h"

using fakedevicelink::message;
using fakedevicelink::nameOf;
using fakedevicelink::str;

void FakeBackup2Service::serve(FakeServicePeer& peer) {
    if (!fakedevicelink::handshake(peer))
        return;
    for (;;) {
        bool binary = false;
        const CFType m = peer.readMessage(&binary);
        // An empty message ends the service.
        if (m.isEmpty())
            return;
        device_->record(m, binary);
        if (nameOf(m) != QLatin1String("DLMessageProcessMessage"))
            continue;
        // Element 1 of a process message is the request dictionary; its MessageName picks the
        // answer.
        const QString request = m.at(1).value(QStringLiteral("MessageName")).toString();
        CFType response = CFType::newDictionary();
        response.set(QStringLiteral("MessageName"), str(device_->responseName));
        if (request == QLatin1String("Hello")) {
            response.set(QStringLiteral("ErrorCode"), CFType::fromInt(device_->helloError));
            if (device_->protocolVersion >= 0)
                response.set(QStringLiteral("ProtocolVersion"), CFType::fromDouble(device_->protocolVersion));
        } else if (request == QLatin1String("EnableCloudBackup")) {
            response.set(QStringLiteral("ErrorCode"), CFType::fromInt(device_->cloudError));
        } else {
            // Other requests are recorded but get no reply at all.
            continue;
        }
        if (!peer.writeMessage(message({str(QStringLiteral("DLMessageProcessMessage")), response}), true))
            return;
    }
}
