#include "android/AndroidMonitor.h"

#include "AndroidTestSupport.h"
#include "TestHelpers.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using androidtest::FakeAdb;

constexpr int kPollMs = 100;

class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        AdbDevice::registerMetaType();
        scenario_ = androidtest::usbPhoneScenario(1);
        setDevices({});
    }
    void setDevices(const QStringList& lines) {
        scenario_[QStringLiteral("devices")] = QJsonArray::fromStringList(lines);
        fake_.write(scenario_);
    }
    std::unique_ptr<AndroidMonitor> start() {
        auto m = std::make_unique<AndroidMonitor>(nullptr, kPollMs);
        connected_ = std::make_unique<QSignalSpy>(m.get(), &AndroidMonitor::deviceConnected);
        disconnected_ = std::make_unique<QSignalSpy>(m.get(), &AndroidMonitor::deviceDisconnected);
        m->startMonitor();
        return m;
    }
    // Lets several polls run and delivers their queued signals.
    static void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 6 * kPollMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QStringList connectedSerials() const {
        QStringList out;
        for (const QList<QVariant>& args : *connected_)
            out << args.at(0).value<AdbDevice>().serial;
        return out;
    }
    QStringList disconnectedSerials() const {
        QStringList out;
        for (const QList<QVariant>& args : *disconnected_)
            out << args.at(0).toString();
        return out;
    }

    FakeAdb fake_;
    QJsonObject scenario_;
    std::unique_ptr<QSignalSpy> connected_;
    std::unique_ptr<QSignalSpy> disconnected_;
};

TEST_F(Monitor, FollowsTheDeviceList) {
    auto m = start();
    settle();
    EXPECT_TRUE(connected_->isEmpty());
    EXPECT_TRUE(m->knownDevicesEmpty());

    setDevices({QStringLiteral("B2\tdevice"), QStringLiteral("A1\tunauthorized")});
    ASSERT_TRUE(connected_->wait(2000));
    settle();
    EXPECT_EQ(connectedSerials(), (QStringList{"B2", "A1"}));  // adb's list order
    EXPECT_EQ(connected_->at(1).at(0).value<AdbDevice>().state, QStringLiteral("unauthorized"));
    EXPECT_FALSE(m->knownDevicesEmpty());

    setDevices({QStringLiteral("B2\tdevice"), QStringLiteral("A1\tdevice")});  // debugging allowed
    settle();
    EXPECT_EQ(connected_->size(), 2);  // a change of state announces nothing

    setDevices({QStringLiteral("A1\tdevice")});
    ASSERT_TRUE(disconnected_->wait(2000));
    EXPECT_EQ(disconnectedSerials(), QStringList{"B2"});

    setDevices({});
    ASSERT_TRUE(disconnected_->wait(2000));
    EXPECT_EQ(disconnectedSerials(), (QStringList{"B2", "A1"}));
    settle();
    EXPECT_TRUE(m->knownDevicesEmpty());

    setDevices({QStringLiteral("B2\tdevice")});  // plugged in again: announced anew
    ASSERT_TRUE(connected_->wait(2000));
    EXPECT_EQ(connectedSerials(), (QStringList{"B2", "A1", "B2"}));
}

TEST_F(Monitor, AdbErrorsChangeNothing) {
    setDevices({QStringLiteral("A1\tdevice")});
    auto m = start();
    ASSERT_TRUE(connected_->wait(2000));
    scenario_[QStringLiteral("devicesStderr")] = QStringLiteral("adb: protocol fault\n");
    setDevices({});
    settle();
    EXPECT_TRUE(disconnected_->isEmpty());  // a failed poll is not an empty list
}

TEST_F(Monitor, StartsTheServerOnceAndKillsItAtTheEnd) {
    auto m = start();
    settle();
    m.reset();
    const QStringList log = fake_.log();
    EXPECT_EQ(log.first(), QStringLiteral("start-server"));
    EXPECT_EQ(log.count(QStringLiteral("start-server")), 1);
    EXPECT_EQ(log.last(), QStringLiteral("kill-server"));
}

// A server that was running already ("start-server" says nothing, twice)
// serves other programs' sessions too: it is left running.
TEST_F(Monitor, ServerItDidNotStartIsLeftRunning) {
    scenario_[QStringLiteral("startServer")] = QString();
    setDevices({});
    auto m = start();
    settle();
    m.reset();
    EXPECT_FALSE(fake_.log().contains(QStringLiteral("kill-server")));
}

TEST_F(Monitor, ServerStartWithoutSuccessIsRepeatedOnce) {
    scenario_[QStringLiteral("startServer")] = QString();
    setDevices({});
    auto m = start();
    settle();
    m.reset();
    EXPECT_EQ(fake_.log().count(QStringLiteral("start-server")), 2);
}

TEST_F(Monitor, DestructionReturnsWithinOnePollEvenWithAHangingAdb) {
    auto m = start();
    settle();
    scenario_[QStringLiteral("hang")] = QJsonArray{QStringLiteral("devices")};
    fake_.write(scenario_);
    settle();  // a poll is now stuck in adb
    QElapsedTimer t;
    t.start();
    m.reset();
    EXPECT_LT(t.elapsed(), 1500);
}

TEST_F(Monitor, MissingAdbIsSwallowed) {
    qputenv("QUILLOBARTE_ADB", "/nonexistent/adb");
    auto m = start();
    settle();
    QElapsedTimer t;
    t.start();
    m.reset();
    EXPECT_TRUE(connected_->isEmpty());
    EXPECT_LT(t.elapsed(), 1500);
}

}  // namespace
