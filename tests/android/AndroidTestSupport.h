#pragma once
// Shared fixtures of the Android tests: a fake adb scenario in a temporary
// folder, and a simulated companion app on a free loopback port.
#include "SimCompanionApp.h"
#include "TestHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace androidtest {

// Points QUILLOBARTE_ADB at the fake adb and QV_FAKE_ADB_SCENARIO at a
// scenario file it writes; restores neither (every test sets its own).
class FakeAdb {
public:
    FakeAdb();
    // Writes the scenario (a "log" key is added, pointing into the folder).
    void write(QJsonObject scenario);
    QJsonObject read() const;
    // The argument lines of every adb run so far.
    QStringList log() const;
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A phone connected over USB: listed by the fake adb as "SER123 device",
// with the companion app installed and broadcasts relayed to the simulated app.
QJsonObject usbPhoneScenario(quint16 companionPort, bool appInstalled = true);

// A port nothing listens on right now.
quint16 freePort();
// Makes simpleprotocol::nextLocalPort hand out free ports, so that test
// processes running side by side never pick the same service port.
void useFreeServicePorts();

// How long a stalled simulated phone stays silent: twice what a test lets a
// cancelled wait take, so that only a Cancel reaching the wait ends it in time.
inline constexpr int kStallMs = 2 * testutil::kPatienceMs;

// Runs fn on another thread after delayMs (for cancelling a blocked call).
void after(int delayMs, std::function<void()> fn);

}  // namespace androidtest
