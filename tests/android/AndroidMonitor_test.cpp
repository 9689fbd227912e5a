#include "android/Adb.h"
#include "android/AndroidMonitor.h"

#include "AndroidTestSupport.h"
#include "TestHelpers.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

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
    // The signals come from the monitor's thread; they are received
    // queued on this thread, as the window receives them, so the lists are
    // only touched here.
    std::unique_ptr<AndroidMonitor> start() {
        auto m = std::make_unique<AndroidMonitor>(nullptr, kPollMs);
        QObject::connect(
            m.get(), &AndroidMonitor::deviceConnected, &receiver_, [this](const AdbDevice& d) { connected_ << d; },
            Qt::QueuedConnection);
        QObject::connect(
            m.get(), &AndroidMonitor::deviceDisconnected, &receiver_,
            [this](const QString& serial) { disconnected_ << serial; }, Qt::QueuedConnection);
        m->startMonitor();
        return m;
    }
    // Waits until `polls` more adb runs have started, then delivers the
    // signals of those before them (for what must not happen).
    void settle(qsizetype polls = 2) {
        const qsizetype before = fake_.log().count(QStringLiteral("devices"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return fake_.log().count(QStringLiteral("devices")) >= before + polls; }, testutil::kPatienceMs));
        QCoreApplication::processEvents();
    }
    // Delivers signals until list holds `count` announcements.
    template <typename List>
    static bool waitForCount(const List& list, qsizetype count) {
        return QTest::qWaitFor([&] { return list.size() >= count; }, testutil::kPatienceMs);
    }
    // Waits until the loop is past the server start and has polled once.
    bool polledOnce() const {
        return QTest::qWaitFor([this] { return fake_.log().contains(QStringLiteral("devices")); },
                               testutil::kPatienceMs);
    }
    QStringList connectedSerials() const {
        QStringList out;
        for (const AdbDevice& d : connected_)
            out << d.serial;
        return out;
    }

    FakeAdb fake_;
    QJsonObject scenario_;
    QObject receiver_;
    QList<AdbDevice> connected_;
    QStringList disconnected_;
};

TEST_F(Monitor, FollowsTheDeviceList) {
    auto m = start();
    settle();
    EXPECT_TRUE(connected_.isEmpty());
    EXPECT_TRUE(m->knownDevicesEmpty());

    setDevices({QStringLiteral("B2\tdevice"), QStringLiteral("A1\tunauthorized")});
    ASSERT_TRUE(waitForCount(connected_, 2));
    EXPECT_EQ(connectedSerials(), (QStringList{"B2", "A1"}));  // adb's list order
    EXPECT_EQ(connected_.at(1).state, QStringLiteral("unauthorized"));
    EXPECT_FALSE(m->knownDevicesEmpty());  // counted before announced

    setDevices({QStringLiteral("B2\tdevice"), QStringLiteral("A1\tdevice")});  // debugging allowed
    settle();
    EXPECT_EQ(connected_.size(), 2);  // a change of state announces nothing

    setDevices({QStringLiteral("A1\tdevice")});
    ASSERT_TRUE(waitForCount(disconnected_, 1));
    EXPECT_EQ(disconnected_, QStringList{"B2"});

    setDevices({});
    ASSERT_TRUE(waitForCount(disconnected_, 2));
    EXPECT_EQ(disconnected_, (QStringList{"B2", "A1"}));
    EXPECT_TRUE(m->knownDevicesEmpty());

    setDevices({QStringLiteral("B2\tdevice")});  // plugged in again: announced anew
    ASSERT_TRUE(waitForCount(connected_, 3));
    EXPECT_EQ(connectedSerials(), (QStringList{"B2", "A1", "B2"}));
}

TEST_F(Monitor, AdbErrorsChangeNothing) {
    setDevices({QStringLiteral("A1\tdevice")});
    auto m = start();
    ASSERT_TRUE(waitForCount(connected_, 1));
    scenario_[QStringLiteral("devicesStderr")] = QStringLiteral("adb: protocol fault\n");
    setDevices({});
    settle();
    EXPECT_TRUE(disconnected_.isEmpty());  // a failed poll is not an empty list
}

TEST_F(Monitor, StartsTheServerOnceAndKillsItAtTheEnd) {
    auto m = start();
    ASSERT_TRUE(polledOnce());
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
    ASSERT_TRUE(polledOnce());
    m.reset();
    EXPECT_FALSE(fake_.log().contains(QStringLiteral("kill-server")));
}

TEST_F(Monitor, ServerStartWithoutSuccessIsRepeatedOnce) {
    scenario_[QStringLiteral("startServer")] = QString();
    setDevices({});
    auto m = start();
    ASSERT_TRUE(polledOnce());
    m.reset();
    EXPECT_EQ(fake_.log().count(QStringLiteral("start-server")), 2);
}

TEST_F(Monitor, DestructionReturnsWithinOnePollEvenWithAHangingAdb) {
    auto m = start();
    settle();
    scenario_[QStringLiteral("hang")] = QJsonArray{QStringLiteral("devices")};
    fake_.write(scenario_);
    settle(1);  // a poll is now stuck in adb
    QElapsedTimer t;
    t.start();
    m.reset();
    // Far below adb's own time limit: the destructor did not wait for the hung run.
    EXPECT_LT(t.elapsed(), Adb::kDefaultTimeoutMs / 2);
}

// The watch keeps off Qt's global pool, where the GUI thread waits for the
// pieces of a big area it paints: with one thread there (one processor) the
// window would never be painted again.
TEST_F(Monitor, LeavesQtsGlobalPoolToThePaints) {
    QThreadPool& global = *QThreadPool::globalInstance();
    // The rest of the binary gets its threads back, whichever assertion ends this test.
    const auto restore =
        qScopeGuard([&global, threads = global.maxThreadCount()] { global.setMaxThreadCount(threads); });
    global.setMaxThreadCount(1);
    auto m = start();
    ASSERT_TRUE(polledOnce());
    // Gives the paint a second thread should it wait, so that a failure ends.
    std::atomic<bool> rescued = false;
    std::promise<void> painted;
    std::thread rescue([&, done = painted.get_future()] {
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
            rescued = true;
            global.setMaxThreadCount(2);
        }
    });
    QImage window(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPixmap tile(16, 16);
    tile.fill(Qt::gray);
    QPainter(&window).drawTiledPixmap(window.rect(), tile);
    painted.set_value();
    rescue.join();
    EXPECT_FALSE(rescued) << "the paint waited for the watch";
}

TEST_F(Monitor, MissingAdbIsSwallowed) {
    qputenv("QUILLOBARTE_ADB", "/nonexistent/adb");
    auto m = start();
    QTest::qWait(6 * kPollMs);  // several polls fail meanwhile; nothing logs them
    QElapsedTimer t;
    t.start();
    m.reset();
    EXPECT_TRUE(connected_.isEmpty());
    EXPECT_LT(t.elapsed(), testutil::kPatienceMs);
}

}  // namespace
