#include "android/Adb.h"
#include "android/CancelScope.h"

#include "AndroidTestSupport.h"
#include "TestHelpers.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using androidtest::FakeAdb;

struct DevicesCase {
    const char* name;
    QString output;
    QStringList serials;
    QStringList states;
};
class ParseDevices : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(ParseDevices, SplitsAtWhiteSpace) {
    const DevicesCase& c = GetParam();
    const QList<AdbDevice> list = Adb::parseDevices(c.output);
    QStringList serials, states;
    for (const AdbDevice& d : list) {
        serials << d.serial;
        states << d.state;
    }
    EXPECT_EQ(serials, c.serials);
    EXPECT_EQ(states, c.states);
}

INSTANTIATE_TEST_SUITE_P(
    Output, ParseDevices,
    ::testing::Values(
        DevicesCase{"usb", "List of devices attached\nR58M40QXYZ\tdevice\n\n", {"R58M40QXYZ"}, {"device"}},
        DevicesCase{"emulatorOffline", "List of devices attached\nemulator-5554 offline\n", {"emulator-5554"}, {"offline"}},
        DevicesCase{"noPermissions", "List of devices attached\n0123 no permissions\n", {"0123"}, {"no"}},
        DevicesCase{"wifiSerialStaysWhole", "List of devices attached\n192.168.1.5:5555\tdevice\n",
                    {"192.168.1.5:5555"}, {"device"}},
        DevicesCase{"linesBeforeHeadingIgnored",
                    "* daemon not running; starting now\nABC device\nlist of devices attached\nXYZ\tunauthorized\n",
                    {"XYZ"}, {"unauthorized"}},
        DevicesCase{"daemonLinesAfterHeadingSkipped", "List of devices attached\n* daemon started successfully\nA\tdevice\n",
                    {"A"}, {"device"}},
        DevicesCase{"noHeading", "R58M40QXYZ\tdevice\n", {}, {}},
        DevicesCase{"twoInListOrder", "List of devices attached\nB\tdevice\nA\tdevice\n", {"B", "A"}, {"device", "device"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Adb, ParsesPackagesAndVerdictLines) {
    EXPECT_EQ(Adb::parsePackages(QStringLiteral("package:com.example.app\n  package: com.other  \nPackage:no\n")),
              (QSet<QString>{QStringLiteral("com.example.app"), QStringLiteral("com.other")}));
    EXPECT_TRUE(Adb::hasSuccessLine(QStringLiteral("Performing Streamed Install\n success \n")));
    EXPECT_FALSE(Adb::hasSuccessLine(QStringLiteral("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\n")));
    EXPECT_TRUE(Adb::hasErrorLine(QStringLiteral("Broadcasting\n  Error: no receiver\n")));
    EXPECT_FALSE(Adb::hasErrorLine(QStringLiteral("Broadcast completed: result=0\n")));
}

TEST(Adb, MissingProgramGivesRunAdbFailed) {
    qputenv("QUILLOBARTE_ADB", "/nonexistent/adb");
    Adb adb;
    EXPECT_EQ(adb.exec({QStringLiteral("devices")}, false), QStringLiteral("run adb failed."));
    try {
        adb.devices();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "run adb failed.");
    }
    EXPECT_THROW(adb.packages(QStringLiteral("S")), std::runtime_error);
}

TEST(Adb, RunsCommandLinesAgainstTheFake) {
    FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(1, false));
    Adb adb;
    const QList<AdbDevice> devices = adb.devices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].serial, QStringLiteral("SER123"));
    EXPECT_TRUE(devices[0].isReady());
    EXPECT_TRUE(adb.packages(QStringLiteral("SER123")).contains(QStringLiteral("com.android.chrome")));
    adb.forward(QStringLiteral("SER123"), 12345, 12345);
    adb.removeForward(QStringLiteral("SER123"), 12345);
    EXPECT_EQ(fake.log(), (QStringList{"devices", "-s SER123 shell pm list packages",
                                       "-s SER123 forward tcp:12345 tcp:12345",
                                       "-s SER123 forward --remove tcp:12345"}));
}

TEST(Adb, StandardErrorFailsTheRaisingCommands) {
    FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(1);
    s[QStringLiteral("devicesStderr")] = QStringLiteral("adb: warning: something\n");
    s[QStringLiteral("forwardFail")] = true;
    fake.write(s);
    Adb adb;
    EXPECT_THROW(adb.devices(), std::runtime_error);
    EXPECT_THROW(adb.forward(QStringLiteral("SER123"), 1, 1), std::runtime_error);
    EXPECT_TRUE(adb.exec({QStringLiteral("devices")}, false).startsWith(QStringLiteral("adb: warning")));
}

TEST(Adb, FailedPackageListingIsNotAnAbsentApp) {
    FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(1);
    s[QStringLiteral("packagesFail")] = true;
    fake.write(s);
    EXPECT_THROW(Adb().packages(QStringLiteral("SER123")), std::runtime_error);
    s[QStringLiteral("packagesFail")] = false;
    s[QStringLiteral("packages")] = QJsonArray();
    fake.write(s);
    EXPECT_THROW(Adb().packages(QStringLiteral("SER123")), std::runtime_error);  // no package at all
    EXPECT_THROW(Adb().packages(QStringLiteral("OTHER")), std::runtime_error);   // phone gone
}

TEST(Adb, InstallNeedsASuccessLine) {
    FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(1, false);
    fake.write(s);
    const QString apk = fake.dir() + QStringLiteral("/app.apk");
    testutil::writeFile(apk, "PK");
    Adb().install(QStringLiteral("SER123"), apk);
    EXPECT_TRUE(fake.read().value(QStringLiteral("packages")).toArray().contains(QStringLiteral("com.quillobarte.datasync")));

    s[QStringLiteral("install")] = QStringLiteral("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]");
    fake.write(s);
    try {
        Adb().install(QStringLiteral("SER123"), apk);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("INSUFFICIENT_STORAGE"))) << e.what();
    }
}

TEST(Adb, AmBuildsItsPairsInOrder) {
    FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(1));
    Adb().am(QStringLiteral("SER123"), QStringLiteral("broadcast"), QStringLiteral("a/.B"), QString(),
             QStringLiteral("backup://127.0.0.1:1/x"), {QStringLiteral("c1"), QStringLiteral("c2")}, QStringLiteral("t"));
    EXPECT_EQ(fake.log().value(0),
              QStringLiteral("-s SER123 shell am broadcast -n a/.B -d backup://127.0.0.1:1/x -c c1 -c c2 -t t"));
    // force-stop ignores what adb answers.
    EXPECT_NO_THROW(Adb().forceStop(QStringLiteral("SER123"), QStringLiteral("x")));
}

TEST(Adb, CancelKillsAHangingRun) {
    FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(1);
    s[QStringLiteral("hang")] = QJsonArray{QStringLiteral("devices")};
    fake.write(s);
    auto flag = std::make_shared<std::atomic<bool>>(false);
    androidtest::after(200, [flag] { *flag = true; });
    QElapsedTimer t;
    t.start();
    CancelScope scope(flag.get());
    EXPECT_THROW(Adb().devices(), int);  // not adb's own time limit, which throws another error
    EXPECT_LT(t.elapsed(), testutil::kPatienceMs);
}

TEST(Adb, TimeLimitKillsAHangingRun) {
    FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(1);
    s[QStringLiteral("hang")] = QJsonArray{QStringLiteral("devices")};
    fake.write(s);
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(Adb().exec({QStringLiteral("devices")}, false, 300), std::runtime_error);
    EXPECT_LT(t.elapsed(), testutil::kPatienceMs);
}

}  // namespace
