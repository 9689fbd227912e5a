#pragma once
// The device's side of DeviceLink for simulated services: the opening
// handshake and the message helpers they share.
#include "CFType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <mutex>

class FakeServicePeer;

// The messages a simulated service received, in order, as independent copies
// (written on the service's thread, read on the test's).
class FakeMessageLog {
public:
    void record(const CFType& message, bool binary = false);
    QList<CFType> received() const;
    // Element 0 of every message received.
    QStringList receivedNames() const;
    // Whether each message came as a binary property list.
    QList<bool> binary() const;

private:
    mutable std::mutex mutex_;
    QList<CFType> received_;
    QList<bool> binary_;
};

namespace fakedevicelink {

// A message array of strings and values.
CFType message(std::initializer_list<CFType> elements);
CFType str(const QString& s);
// Element 0 of an array, "" otherwise.
QString nameOf(const CFType& message);

// Sends the device's version message, expects the host's "DLVersionsOk" and
// answers with readyAnswer ("DLMessageDeviceReady" normally). readyFirst:
// the device says "DLMessageDeviceReady" at once and expects no reply.
// False when the host answered wrongly or went away.
bool handshake(FakeServicePeer& peer, bool readyFirst = false,
               const QString& readyAnswer = QStringLiteral("DLMessageDeviceReady"));

}  // namespace fakedevicelink
