// The main window with the real Android device watcher, over the fake adb.
#include "MainWindowFixture.h"

#include "SimCompanionApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#ifdef QV_FAKE_ADB

namespace {

class MainWindowMonitor : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        scenario = tmp.filePath(QStringLiteral("scenario.json"));
        qputenv("QUILLOBARTE_ADB", QV_FAKE_ADB);
        qputenv("QV_FAKE_ADB_SCENARIO", scenario.toUtf8());
        services.watchAndroid = true;
    }
    void TearDown() override {
        MainWindowTest::TearDown();  // the window stops the watcher first
        qunsetenv("QUILLOBARTE_ADB");
        qunsetenv("QV_FAKE_ADB_SCENARIO");
    }
    void setDevices(const QStringList& lines, quint16 companionPort = 0) {
        QJsonObject o;
        o.insert(QStringLiteral("devices"), QJsonArray::fromStringList(lines));
        if (companionPort) {
            o.insert(QStringLiteral("packages"), QJsonArray{QStringLiteral("com.quillobarte.datasync")});
            o.insert(QStringLiteral("companionPort"), companionPort);
        }
        testutil::writeFile(scenario, QJsonDocument(o).toJson());
    }
    bool waitFor(const std::function<bool()>& done, int ms = 8000) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(20);
        return done();
    }
    QTemporaryDir tmp;
    QString scenario;
};

TEST_F(MainWindowMonitor, APhoneInAdbsListJoinsAndLeavesTheTree) {
    setDevices({QStringLiteral("SER9\tdevice")});
    phones.insert(QStringLiteral("SER9"), phone(QStringLiteral("SER9"), QStringLiteral("u9")));
    open();
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }));
    EXPECT_EQ(usbSerials, QStringList{QStringLiteral("SER9")});
    window->androidUsbTips();  // a phone is known: no tip
    EXPECT_TRUE(boxes.shown.isEmpty());
    setDevices({});
    EXPECT_TRUE(waitFor([&] { return devices()->children.isEmpty(); }));
}

TEST_F(MainWindowMonitor, WithoutPhonesTheUsbTipLeavesOutTheWindowsTool) {
    setDevices({});
    open();
    window->androidUsbTips();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("<b>Android device not found.</b>")));
    EXPECT_FALSE(boxes.shown[0].text.contains(QStringLiteral(".exe")));
    EXPECT_FALSE(boxes.shown[0].text.contains(QStringLiteral("<a ")));  // no web server configured
}

TEST_F(MainWindowMonitor, APhoneOnUsbIsConnectedThroughTheCompanionApp) {
    SimCompanionApp app;
    app.setDeviceInfo(QStringLiteral("version=12;model=Sim Phone;manufacturer=Quillobarte;imei=358240051111110;"
                                     "uid=sim-0001;sdk=13;mmc=310"));
    const quint16 port = app.start();
    ASSERT_NE(port, 0);
    setDevices({QStringLiteral("SIM0001\tdevice")}, port);
    services.connectAndroidUsb = nullptr;  // the real connection thread under its progress dialog
    open();
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }));
    auto* node = static_cast<ItemModelMain::_AndroidDeviceItemNode*>(devices()->children[0]);
    EXPECT_EQ(node->text, QStringLiteral("Quillobarte Sim Phone"));
    EXPECT_EQ(node->device.serial, QStringLiteral("SIM0001"));
    EXPECT_EQ(node->device.uid, QStringLiteral("sim-0001"));
    EXPECT_EQ(node->device.mmc, QStringLiteral("310"));
    EXPECT_EQ(countryChooserRuns, 0);
    EXPECT_EQ(window->tree()->currentIndex(), model().indexOfNode(node));
}

}  // namespace

#endif
