// The real backend over the real libimobiledevice: against the usbmuxd of
// this machine when one answers, and end to end against a simulated usbmuxd.
#include "DeviceEventReceiver.h"
#include "EchoPlistService.h"
#include "FakeServicePeer.h"
#include "FakeUsbmuxd.h"
#include "IOSDevice.h"
#include "ImobiledeviceBackend.h"
#include "ServiceAbort.h"
#include "ServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice.h"
#include "mobiledevice_socket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace {

TEST(ImobiledeviceBackend, AnswersForTheRunningUsbmuxd) {
    ImobiledeviceBackend backend;
    QString reason;
    if (!backend.probe(reason))
        GTEST_SKIP() << "no usbmuxd on this machine: " << reason.toStdString();
    EXPECT_TRUE(backend.subscribe([](DeviceEvent, const QString&) {}, reason)) << reason.toStdString();
    backend.unsubscribe();
    std::unique_ptr<DeviceConnection> connection;
    EXPECT_NE(backend.connect(QStringLiteral("no-such-device-udid"), connection), 0);
    EXPECT_FALSE(connection);
}

// usbmuxd is started on demand and quits with the last device: the
// subscription made before it runs sees devices once it starts, and again
// after it stopped and started anew.
TEST(ImobiledeviceBackend, SubscriptionOutlivesUsbmuxdComingAndGoing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usbmuxd"));
    const QByteArray previous = qgetenv("USBMUXD_SOCKET_ADDRESS");
    qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:" + QFile::encodeName(path));
    mobiledevice_install_backend(std::make_shared<ImobiledeviceBackend>());
    QString message;
    ASSERT_TRUE(mobiledevice_load_libraries(message)) << message.toStdString();
    DeviceEventReceiver r;
    QSignalSpy spy(&r, &DeviceEventReceiver::got);
    r.subscribe();

    const QStringList udids{QStringLiteral("00008030-0000000000000001"), QStringLiteral("00008030-0000000000000002")};
    for (const QString& udid : udids) {
        FakeDeviceBackend model;
        model.addDevice(udid, CFType::newDictionary());
        FakeUsbmuxd mux(model, path);
        ASSERT_TRUE(mux.isListening());
        model.attach(udid);
        for (QDeadlineTimer t(testutil::kPatienceMs); !r.events.contains("+" + udid) && !t.hasExpired();)
            spy.wait(200);
        EXPECT_TRUE(r.events.contains("+" + udid)) << r.events.join(u' ').toStdString();
    }
    // A device leaves with its usbmuxd.
    const auto bothLeft = [&] { return r.events.contains("-" + udids[0]) && r.events.contains("-" + udids[1]); };
    for (QDeadlineTimer t(testutil::kPatienceMs); !bothLeft() && !t.hasExpired();)
        spy.wait(200);
    EXPECT_TRUE(bothLeft()) << r.events.join(u' ').toStdString();
    mobiledevice_unsubscribe();
    mobiledevice_install_backend(nullptr);
    if (previous.isNull())
        qunsetenv("USBMUXD_SOCKET_ADDRESS");
    else
        qputenv("USBMUXD_SOCKET_ADDRESS", previous);
}

// The real backend pointed at a simulated usbmuxd whose device model is a
// FakeDeviceBackend.
class RealBackend : public ::testing::Test {
protected:
    static inline const QString kUdid = QStringLiteral("00008030-0011223344556677");

    void SetUp() override {
        CFType values = CFType::newDictionary();
        values.set(QStringLiteral("UniqueDeviceID"), CFType::fromString(kUdid))
            .set(QStringLiteral("DeviceName"), CFType::fromString(QStringLiteral("Bob's iPad")))
            .set(QStringLiteral("ProductVersion"), CFType::fromString(QStringLiteral("9.3.5")))
            .set(QStringLiteral("ProductType"), CFType::fromString(QStringLiteral("iPad2,5")))
            .set(QStringLiteral("MobileSubscriberCountryCode"), CFType::fromString(QStringLiteral("262")));
        model.addDevice(kUdid, values);
        model.addService<EchoPlistService>(QString::fromLatin1(EchoPlistService::kName));
        mux = std::make_unique<FakeUsbmuxd>(model);
        ASSERT_TRUE(mux->isListening());
        previous = qgetenv("USBMUXD_SOCKET_ADDRESS");
        qputenv("USBMUXD_SOCKET_ADDRESS", mux->socketAddress());
        mobiledevice_install_backend(std::make_shared<ImobiledeviceBackend>());
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message)) << message.toStdString();
    }

    void TearDown() override {
        mobiledevice_unsubscribe();
        mobiledevice_install_backend(nullptr);
        mux.reset();
        if (previous.isNull())
            qunsetenv("USBMUXD_SOCKET_ADDRESS");
        else
            qputenv("USBMUXD_SOCKET_ADDRESS", previous);
    }

    FakeDeviceBackend model;
    std::unique_ptr<FakeUsbmuxd> mux;
    QByteArray previous;
};

TEST_F(RealBackend, DeviceArrivesIsReadServesAndLeaves) {
    DeviceEventReceiver r;
    QSignalSpy spy(&r, &DeviceEventReceiver::got);
    r.subscribe();
    model.attach(kUdid);
    ASSERT_TRUE(spy.wait(testutil::kPatienceMs));
    EXPECT_EQ(r.events, QStringList{"+" + kUdid});
    EXPECT_FALSE(r.offGuiThread);

    const IOSDevice d = IOSDevice::fromLockdown(kUdid);
    EXPECT_EQ(d.uniqueDeviceId, kUdid);
    EXPECT_EQ(d.deviceName, QStringLiteral("Bob's iPad"));
    EXPECT_EQ(d.modelName(), QStringLiteral("iPad mini"));
    EXPECT_EQ(d.mobileCountryCode, QStringLiteral("262"));
    EXPECT_TRUE(d.imei.isEmpty());
    // Pairing is read from usbmuxd's pair record; iOS 7 and later skip validation.
    QStringList steps{"connect", "copyValue |ProductVersion", "startSession"};
    for (const QString& key : IOSDevice::lockdownKeys())
        steps << QStringLiteral("copyValue |") + key;
    steps << "stopSession" << "disconnect";
    // The simulated device sees the disconnect when the closed socket reaches it.
    testutil::waitUntil([&] { return model.openConnections() == 0; });
    EXPECT_EQ(model.calls(kUdid), steps);

    std::unique_ptr<ServiceConnection> c = mobiledevice_start_service(kUdid, EchoPlistService::kName);
    CFType msg = CFType::newArray();
    msg.append(CFType::fromString(QStringLiteral("Ping"))).append(CFType::fromByteArray(QByteArray(300000, 'z')));
    mobiledevice_sendmsg(*c, msg, true, kDeviceMessageTimeoutMs);
    const CFType reply = mobiledevice_recmsg(*c, msg, kDeviceMessageTimeoutMs);
    EXPECT_EQ(reply.at(0).toString(), QStringLiteral("Ping"));
    EXPECT_EQ(reply.at(1).dataLength(), 300000);
    c.reset();

    mux->announcePaired(kUdid);  // neither an arrival nor a departure: nothing reaches the slots
    model.detach(kUdid);
    ASSERT_TRUE(spy.count() >= 2 || spy.wait(testutil::kPatienceMs));
    EXPECT_EQ(r.events, (QStringList{"+" + kUdid, "-" + kUdid}));
}

TEST_F(RealBackend, DeviceThatStopsReadingEndsTheSendAtTheTimeLimit) {
    // The device side reads nothing until the test lets it, then drains.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    model.addService(QStringLiteral("com.quillobarte.test.sink"), [released](const QString&) {
        return FakeService::fromFunction([released](FakeServicePeer& peer) {
            released.wait();
            char buf[65536];
            while (::recv(peer.fd(), buf, sizeof buf, 0) > 0) {
            }
        });
    });
    model.attach(kUdid);
    ASSERT_TRUE(model.waitForEvents());
    std::unique_ptr<ServiceConnection> c = mobiledevice_start_service(kUdid, "com.quillobarte.test.sink");
    CFType msg = CFType::newArray();
    msg.append(CFType::fromByteArray(QByteArray(16 * 1024 * 1024, 'q')));  // far more than the socket buffers
    QElapsedTimer timer;
    timer.start();
    try {
        mobiledevice_sendmsg(*c, msg, true, 300);
        ADD_FAILURE() << "the whole frame went out";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("mobiledevice_sendmsg(msg) error.\n")))
            << e.what();
    }
    // The frame takes moments to build; a send that waited on the device would not end.
    EXPECT_LT(timer.elapsed(), testutil::kPatienceMs);
    release->set_value();
    c.reset();
}

TEST_F(RealBackend, ReceiveWithoutLimitWaitsForLateData) {
    model.addService(QStringLiteral("com.quillobarte.test.late"), [](const QString&) {
        return FakeService::fromFunction([](FakeServicePeer& peer) {
            QThread::msleep(150);
            peer.writeAll("late", 4);
            char c;
            peer.readExact(&c, 1);  // until the client closes
        });
    });
    model.attach(kUdid);
    ASSERT_TRUE(model.waitForEvents());
    std::unique_ptr<ServiceConnection> c = mobiledevice_start_service(kUdid, "com.quillobarte.test.late");
    char buf[4];
    EXPECT_EQ(mobiledevice_recv(*c, buf, 4, 0), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("late"));
    EXPECT_TRUE(c->isOpen());
}

TEST_F(RealBackend, FailedTlsHandshakeIsAServiceStartError) {
    FakeDeviceScript s;
    s.tlsServices << QString::fromLatin1(EchoPlistService::kName);
    model.setScript(kUdid, s);
    model.attach(kUdid);
    ASSERT_TRUE(model.waitForEvents());
    try {
        mobiledevice_start_service(kUdid, EchoPlistService::kName);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("Error code: AMDeviceStartService(%1)=").arg(QString::fromLatin1(EchoPlistService::kName))))
            << e.what();
    }
    // The lockdown session was closed as well.
    EXPECT_TRUE(testutil::waitUntil([&] { return model.openConnections() == 0; }));
}

TEST_F(RealBackend, RefusedSessionGivesTheLibraryCode) {
    FakeDeviceScript s;
    s.startSessionResult = -17;  // lockdown's "PasswordProtected"
    model.setScript(kUdid, s);
    model.attach(kUdid);
    ASSERT_TRUE(model.waitForEvents());
    QString text;
    DeviceSession session;
    EXPECT_EQ(mobiledevice_open_session(kUdid, text, session), -17);
    EXPECT_TRUE(text.endsWith(QStringLiteral("Error code: AMDeviceStartSession(-17)"))) << text.toStdString();
    EXPECT_EQ(mobiledevice_open_session(QStringLiteral("not-attached"), text, session), -3);
}

// Cancel while the device answers any one of the connections a service
// start opens to usbmuxd (the device's lookup, the lockdown connection, the
// pair records, the session's system id, the service's own lookup and
// connection): that connection ends, no other is opened, and the start ends
// as the worker's cancel.
TEST_F(RealBackend, CancelDuringOneConnectionOpensNoOther) {
    model.attach(kUdid);
    ASSERT_TRUE(model.waitForEvents());
    struct Run {
        bool cancelled = false;
        QStringList requests;  // usbmuxd's, one connection each
    };
    const auto start = [this](int cancelAt) {
        Run run;
        std::mutex lock;
        std::atomic<ServiceAbort*> abort{nullptr};
        mux->setBeforeRequest([&](const QString& type) {
            const std::lock_guard<std::mutex> guard(lock);
            run.requests << type;
            if (run.requests.size() == cancelAt)
                if (ServiceAbort* a = abort.load())
                    a->trigger();
        });
        std::thread worker([&] {
            ServiceAbort scope;
            abort = &scope;
            try {
                mobiledevice_start_service(kUdid, EchoPlistService::kName);
            } catch (int) {
                run.cancelled = true;
            }
            abort = nullptr;
        });
        worker.join();
        mux->setBeforeRequest({});
        const std::lock_guard<std::mutex> guard(lock);
        return run;
    };
    const Run whole = start(0);
    ASSERT_FALSE(whole.cancelled);
    ASSERT_GE(whole.requests.size(), 4) << whole.requests.join(u' ').toStdString();
    for (int at = 1; at <= whole.requests.size(); ++at) {
        SCOPED_TRACE(QStringLiteral("cancel during %1 %2").arg(at).arg(whole.requests[at - 1]).toStdString());
        const Run run = start(at);
        EXPECT_TRUE(run.cancelled);
        EXPECT_EQ(run.requests, whole.requests.mid(0, at));
    }
    EXPECT_TRUE(testutil::waitUntil([&] { return model.openConnections() == 0; }));
}

}  // namespace

