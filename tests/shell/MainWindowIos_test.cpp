// The main window with the iOS device layer over the fake device backend.
#include "MainWindowFixture.h"

#include "FakeDeviceBackend.h"
#include "ios/device/mobiledevice.h"

#include <QTest>
#include <QTimer>

#include <atomic>

namespace {

const QString kUdid = QStringLiteral("00008020-001A2B3C4D5E6F70");

class MainWindowIos : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        backend = std::make_shared<FakeDeviceBackend>();
        CFType values = CFType::newDictionary();
        values.set(QStringLiteral("UniqueDeviceID"), CFType::fromString(kUdid));
        values.set(QStringLiteral("DeviceName"), CFType::fromString(QStringLiteral("Anna's iPhone")));
        values.set(QStringLiteral("ProductType"), CFType::fromString(QStringLiteral("iPhone5,2")));
        values.set(QStringLiteral("MobileSubscriberCountryCode"), CFType::fromString(QStringLiteral("262")));
        backend->addDevice(kUdid, values);
        backend->setServiceAnswers(true);
        mobiledevice_install_backend(backend);
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message)) << message.toStdString();
        // The real device services this time.
        services.iosSupportLoaded = nullptr;
        services.readIosValues = nullptr;
    }
    void TearDown() override {
        MainWindowTest::TearDown();  // the window ends its subscription first
        mobiledevice_install_backend(nullptr);
        backend.reset();
    }
    std::shared_ptr<FakeDeviceBackend> backend;
};

TEST_F(MainWindowIos, AnAttachedDeviceJoinsAndLeavesTheTree) {
    open();
    // The backend fires from its own thread; the tree changes on the GUI thread only.
    QList<QThread*> changedOn;
    const auto record = [&] { changedOn << QThread::currentThread(); };
    QObject::connect(&model(), &QAbstractItemModel::rowsInserted, &model(), record, Qt::DirectConnection);
    QObject::connect(&model(), &QAbstractItemModel::rowsRemoved, &model(), record, Qt::DirectConnection);
    QObject::connect(&model(), &QAbstractItemModel::layoutChanged, &model(), record, Qt::DirectConnection);
    backend->attach(kUdid);
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }));
    const IOSDevice& rec = static_cast<_IOSDeviceItemNode*>(devices()->children[0])->device;
    EXPECT_EQ(rec.deviceName, QStringLiteral("Anna's iPhone"));
    EXPECT_EQ(rec.uniqueDeviceId, kUdid);
    EXPECT_EQ(rec.mobileCountryCode, QStringLiteral("262"));
    EXPECT_EQ(devices()->children[0]->children.size(), 14);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("IDS_IPHONE_CONNECTIONS_CONTACTS_SYNC_TIPS"));
    const qsizetype afterArrival = changedOn.size();
    EXPECT_GT(afterArrival, 0);
    backend->detach(kUdid);
    EXPECT_TRUE(waitFor([&] { return devices()->children.isEmpty(); }));
    EXPECT_GT(changedOn.size(), afterArrival);
    for (QThread* t : changedOn)
        EXPECT_EQ(t, qApp->thread());
}

// An iPhone that stalls before it answers while it is plugged in: the
// window keeps turning without its node, and the node joins once the
// device's values are in. The stall ends only on a GUI timer.
TEST_F(MainWindowIos, AnIPhoneThatStallsOnArrivalFreezesNothingAndJoinsWhenItAnswers) {
    std::atomic<bool> stalled{false}, released{false}, stallEnded{false};
    FakeDeviceScript script;
    script.beforeStep = [&](const QString& step) {
        if (!step.startsWith(QLatin1String("copyValue")) || stallEnded)
            return;  // only the first value is held back
        stalled = true;
        testutil::waitUntil([&] { return released.load(); });
        stallEnded = true;
    };
    backend->setScript(kUdid, script);
    open();
    int ticksWhileStalled = 0;
    bool nodeWhileStalled = false, releasedDuringStall = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!stalled || released)
            return;
        nodeWhileStalled = nodeWhileStalled || !devices()->children.isEmpty();
        if (++ticksWhileStalled < 5)
            return;
        releasedDuringStall = !stallEnded;
        released = true;
    });
    ticker.start(5);
    backend->attach(kUdid);
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }));
    EXPECT_TRUE(releasedDuringStall) << "the GUI did not turn while the device stalled";
    EXPECT_FALSE(nodeWhileStalled);
    const IOSDevice& rec = static_cast<_IOSDeviceItemNode*>(devices()->children[0])->device;
    EXPECT_EQ(rec.deviceName, QStringLiteral("Anna's iPhone"));
    EXPECT_EQ(rec.uniqueDeviceId, kUdid);
}

TEST_F(MainWindowIos, NoEventReachesAClosedWindow) {
    open();
    window.reset();
    backend->attach(kUdid);
    QTest::qWait(100);  // nothing may arrive anywhere now
    EXPECT_TRUE(boxes.shown.isEmpty());
}

}  // namespace
