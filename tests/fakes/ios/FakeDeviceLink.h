#pragma once
// The device's side of DeviceLink for simulated services: the opening
// handshake and the message helpers they share.
#include "CFType.h"

#include <QString>

#include <initializer_list>

class FakeServicePeer;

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
