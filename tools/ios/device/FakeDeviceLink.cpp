/*
 * Provides the message log shared between a simulated service's thread and the test, plus the
 * DeviceLink helpers: message builds arrays, nameOf reads element 0, and handshake plays the
 * device's opening exchange.
 */
#include "FakeDeviceLink.h"

#include "FakeServicePeer.h"

void FakeMessageLog::record(const CFType& message, bool binary) {
    std::lock_guard lock(mutex_);
    // Each message is stored as a deepCopy, and received() copies again on the way out, so neither
    // side's later changes reach the other.
    received_.append(message.deepCopy());
    binary_.append(binary);
}

QList<CFType> FakeMessageLog::received() const {
    std::lock_guard lock(mutex_);
    QList<CFType> out;
    for (const CFType& m : received_)
        out.append(m.deepCopy());
    return out;
}

// Goes through received(), so the lock is taken once and the names come from copies.
QStringList FakeMessageLog::receivedNames() const {
    QStringList out;
    for (const CFType& m : received())
        out.append(fakedevicelink::nameOf(m));
    return out;
}

QList<bool> FakeMessageLog::binary() const {
    std::lock_guard lock(mutex_);
    return binary_;
}

namespace fakedevicelink {

CFType message(std::initializer_list<CFType> elements) {
    CFType a = CFType::newArray();
    for (const CFType& e : elements)
        a.append(e);
    return a;
}

CFType str(const QString& s) { return CFType::fromString(s); }

QString nameOf(const CFType& message) { return message.isArray() ? message.at(0).toString() : QString(); }

bool handshake(FakeServicePeer& peer, bool readyFirst, const QString& readyAnswer) {
    if (readyFirst)
        return peer.writeMessage(message({str(QStringLiteral("DLMessageDeviceReady"))}));
    // The device speaks first with its version message and then waits for the host's answer.
    if (!peer.writeMessage(message({str(QStringLiteral("DLMessageVersionExchange")), CFType::fromInt(300),
                                    CFType::fromInt(100)})))
        return false;
    const CFType reply = peer.readMessage();
    // Anything but a DLMessageVersionExchange whose element 1 is "DLVersionsOk" fails the
    // handshake, including an empty reply from a closed stream.
    if (nameOf(reply) != QLatin1String("DLMessageVersionExchange") ||
        reply.at(1).toString() != QLatin1String("DLVersionsOk"))
        return false;
    // Even after a successful write this returns false when readyAnswer is not
    // DLMessageDeviceReady, so a service scripted with another answer stops after sending it.
    return peer.writeMessage(message({str(readyAnswer)})) && readyAnswer == QLatin1String("DLMessageDeviceReady");
}

}  // namespace fakedevicelink
