// The main window with the real Android device watcher, over the fake adb.
#include "MainWindowFixture.h"

#include "SimCompanionApp.h"
#include "SimSocket.h"
#include "android/workers/AndroidConnectWithUSBThread.h"
#include "android/workers/AndroidConnectWithWiFiThread.h"
#include "shell/AndroidWIFIForm.h"
#include "android/simpleprotocol.h"
#include "shell/AndroidDeviceInfoForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QTranslator>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the window with the Android watcher on, with adb replaced by a fake program that plays back
// scenario.json. Each test rewrites the scenario to change what adb reports.
class MainWindowMonitor : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        scenario = tmp.filePath(QStringLiteral("scenario.json"));
        // Both variables must be set before the window starts any adb run; TearDown removes them
        // again.
        qputenv("QUILLOBARTE_ADB", QV_FAKE_ADB);
        qputenv("QV_FAKE_ADB_SCENARIO", scenario.toUtf8());
        // Overrides the fixture's default of false, so the window starts its device watcher.
        services.watchAndroid = true;
        // The simulated app listens for each service on the loopback the
        // whole machine shares: the clock's port rule would give test
        // processes started in the same second the same port.
        simpleprotocol_testing::setPortPicker([] {
            // Binding port 0 gets a free port from the system; reading it back and closing the
            // socket leaves that port free for the simulated app to take.
            const int fd = simsocket::listen(QStringLiteral("127.0.0.1"), 0);
            const int port = simsocket::localPort(fd);
            simsocket::close(fd);
            return port;
        });
    }
    void TearDown() override {
        MainWindowTest::TearDown();  // the window stops the watcher first
        qunsetenv("QUILLOBARTE_ADB");
        qunsetenv("QV_FAKE_ADB_SCENARIO");
        // Restores the defaults that single tests change: package, install wait, WiFi port and
        // port rule. Later tests in the same process then start from the usual values.
        androidconn_testing::setCompanionPackage(QStringLiteral(":/res/com.quillobarte.datasync.apk"));
        androidconn_testing::setInstallSettleMs(5000);
        androidconn_testing::setWifiControlPort(AndroidDevice::kControlPort);
        simpleprotocol_testing::setPortPicker({});
    }
    // Writes the fake adb's script: the devices lines (e.g. "SER9\tdevice") and a log path. With a
    // nonzero companionPort it adds the installed packages, which include the companion app only
    // when appInstalled is true, and the port to reach that app on.
    void setDevices(const QStringList& lines, quint16 companionPort = 0, bool appInstalled = true) {
        QJsonObject o;
        o.insert(QStringLiteral("startServer"), QStringLiteral("* daemon started successfully\n"));
        o.insert(QStringLiteral("devices"), QJsonArray::fromStringList(lines));
        o.insert(QStringLiteral("log"), tmp.filePath(QStringLiteral("adb.log")));
        // Port 0 leaves the packages out entirely, for tests that never reach the app.
        if (companionPort) {
            o.insert(QStringLiteral("packages"), appInstalled ? QJsonArray{QStringLiteral("com.quillobarte.datasync")}
                                                              : QJsonArray{QStringLiteral("com.android.settings")});
            o.insert(QStringLiteral("companionPort"), companionPort);
        }
        // Replaced in one step: the watcher's adb runs read it meanwhile.
        QSaveFile f(scenario);
        // An ASSERT in a void helper only returns from the helper; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(o).toJson());
        ASSERT_TRUE(f.commit());
    }
    // The adb commands run so far, one line each.
    QStringList adbLog() const {
        // Empty lines are dropped, so each entry is one adb command.
        return QString::fromUtf8(testutil::readFile(tmp.filePath(QStringLiteral("adb.log"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The device info the simulated app reports; tests later expect node text and fields built
    // from it. The return value is sim's port, which callers check against 0.
    quint16 startSimulatedApp() {
        sim.setDeviceInfo(QStringLiteral("version=12;model=Sim Phone;manufacturer=Quillobarte;imei=358240051111110;"
                                         "uid=sim-0001;sdk=13;mmc=310"));
        return sim.start();
    }
    // The texts of the boxes shown so far, for a failure message.
    std::string boxTexts() const {
        QStringList texts;
        for (const auto& box : boxes.shown)
            texts << box.text;
        return texts.join(QLatin1Char('\n')).toStdString();
    }
    // Holds the scenario, the adb log and package files, and is removed when the fixture ends.
    QTemporaryDir tmp;
    QString scenario;
    // Outlives the window, because TearDown destroys the window first.
    SimCompanionApp sim;
};

TEST_F(MainWindowMonitor, APhoneInAdbsListJoinsAndLeavesTheTree) {
    setDevices({QStringLiteral("SER9\tdevice")});
    // What the stubbed USB connection yields for SER9; without this entry the connection attempt
    // fails.
    phones.insert(QStringLiteral("SER9"), phone(QStringLiteral("SER9"), QStringLiteral("u9")));
    open();
    // The watcher polls adb, so the node appears only after some delay; waitFor keeps delivering
    // events until it does.
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }));
    EXPECT_EQ(usbSerials, QStringList{QStringLiteral("SER9")});
    window->androidUsbTips();  // a phone is known: no tip
    EXPECT_TRUE(boxes.shown.isEmpty());
    // An empty device list makes the next adb poll drop the phone.
    setDevices({});
    EXPECT_TRUE(waitFor([&] { return devices()->children.isEmpty(); }));
}

TEST_F(MainWindowMonitor, WithoutPhonesTheUsbTipLeavesOutTheWindowsTool) {
    setDevices({});
    open();
    // With no phone known, exactly one tip box appears.
    window->androidUsbTips();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("<b>Android device not found.</b>")));
    // The tip text names no .exe program.
    EXPECT_FALSE(boxes.shown[0].text.contains(QStringLiteral(".exe")));
    EXPECT_FALSE(boxes.shown[0].text.contains(QStringLiteral("<a ")));  // no web server configured
}

TEST_F(MainWindowMonitor, APhoneOnWifiIsFoundTooAStoredOneIsNot) {
    // A stored phone on disk: it joins the tree but is not connected, so the tip below still
    // shows.
    testutil::writeFile(root().filePath(QStringLiteral("virtual_android/p1/dev.txt")), "uid=stored;model=X1");
    setDevices({});
    // Stubs the WiFi dialog: it fills in a WiFi phone and reports success without using any
    // network.
    services.connectAndroidWifi = [](AndroidDevice& device, QWidget*) {
        device = phone(QString(), QStringLiteral("w1"));
        device.wifi = true;
        device.host = QStringLiteral("192.0.2.7");
        return true;
    };
    open();
    window->androidUsbTips();
    EXPECT_EQ(boxes.shown.size(), 1) << "a stored phone is not a connected one";
    window->miConnectWifi();
    // Two nodes: the stored phone plus the WiFi one.
    ASSERT_EQ(devices()->children.size(), 2);
    // Cleared so that only the box from the second tip call is checked.
    boxes.shown.clear();
    window->androidUsbTips();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxTexts();
}

TEST_F(MainWindowMonitor, APhoneOnUsbIsConnectedThroughTheCompanionApp) {
    // This test's own app, separate from the fixture's sim; the fake adb is given its port.
    SimCompanionApp app;
    app.setDeviceInfo(QStringLiteral("version=12;model=Sim Phone;manufacturer=Quillobarte;imei=358240051111110;"
                                     "uid=sim-0001;sdk=13;mmc=310"));
    const quint16 port = app.start();
    ASSERT_NE(port, 0);
    setDevices({QStringLiteral("SIM0001\tdevice")}, port);
    services.connectAndroidUsb = nullptr;  // the real connection thread under its progress dialog
    open();
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; })) << boxTexts();
    // The cast holds because only Android phones join this root in this test.
    auto* node = static_cast<_AndroidDeviceItemNode*>(devices()->children[0]);
    EXPECT_EQ(node->text, QStringLiteral("Quillobarte Sim Phone"));
    EXPECT_EQ(node->device.serial, QStringLiteral("SIM0001"));
    EXPECT_EQ(node->device.uid, QStringLiteral("sim-0001"));
    EXPECT_EQ(node->device.mmc, QStringLiteral("310"));
    // The chooser stub counts its runs; connecting this device runs it zero times.
    EXPECT_EQ(countryChooserRuns, 0);
    // The newly connected phone becomes the tree's current item.
    EXPECT_EQ(window->tree()->currentIndex(), model().indexOfNode(node));
}

TEST_F(MainWindowMonitor, WithoutTheAppOnThePhoneItIsInstalledFirst) {
    const quint16 port = startSimulatedApp();
    ASSERT_NE(port, 0);
    const QString package = tmp.filePath(QStringLiteral("package.apk"));
    // A package file of filler bytes; the install command below uses a file in the app data
    // directory, not this path.
    testutil::writeFile(package, QByteArray(4096, 'P'));
    androidconn_testing::setCompanionPackage(package);
    // Cuts the wait after installing from the 5000 ms default, which TearDown restores, to 10 ms.
    androidconn_testing::setInstallSettleMs(10);
    // With appInstalled false the package list lacks the companion app, so the connection must
    // install it.
    setDevices({QStringLiteral("SIM0001\tdevice")}, port, false);
    services.connectAndroidUsb = nullptr;
    open();
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }))
        << boxTexts() << '\n' << adbLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(devices()->children[0]->text, QStringLiteral("Quillobarte Sim Phone"));
    const QString installed = appDataDir().filePath(QStringLiteral("com.quillobarte.datasync.apk"));
    // Exactly one install command, aimed at the device by serial with -s.
    EXPECT_EQ(adbLog().filter(QStringLiteral(" install ")),
              QStringList{QStringLiteral("-s SIM0001 install ") + installed});
}

TEST_F(MainWindowMonitor, WithoutTheAppAndItsPackageFileTheConnectionFailsClearly) {
    const quint16 port = startSimulatedApp();
    ASSERT_NE(port, 0);
    // A package path that does not exist.
    androidconn_testing::setCompanionPackage(tmp.filePath(QStringLiteral("absent.apk")));
    setDevices({QStringLiteral("SIM0001\tdevice")}, port, false);
    services.connectAndroidUsb = nullptr;
    open();
    // The failure shows up as a message box, not as a node.
    ASSERT_TRUE(waitFor([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("is not included with this program")))
        << boxes.shown[0].text.toStdString();
    // No install is attempted when the package is missing.
    EXPECT_TRUE(adbLog().filter(QStringLiteral(" install ")).isEmpty());
    EXPECT_TRUE(devices()->children.isEmpty());
}

// Tools > "Connect Android Phone via WiFi", 127.0.0.1, Connect: what a user
// does with the simulated app running.
TEST_F(MainWindowMonitor, AWifiConnectionToTheSimulatedAppAddsThePhone) {
    const quint16 port = startSimulatedApp();
    ASSERT_NE(port, 0);
    // WiFi connections go to the simulated app's port instead of the device's usual control port.
    androidconn_testing::setWifiControlPort(port);
    setDevices({});
    services.connectAndroidWifi = nullptr;  // the real dialog and connection thread
    QTranslator english;  // the menu as the user reads it
    ASSERT_TRUE(english.load(QStringLiteral(":/en.qm")));
    QCoreApplication::installTranslator(&english);
    MainWindow& w = open();
    // Removed right after the window is built, since the menu texts are already translated by
    // then.
    QCoreApplication::removeTranslator(&english);
    // Finds the entry by its visible English text under the Tools menu.
    QAction* entry = nullptr;
    for (QAction* menu : w.menuBar()->actions())
        if (menu->text() == QLatin1String("Tools"))
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QLatin1String("Connect Android Phone via WiFi"))
                    entry = a;
    ASSERT_NE(entry, nullptr);
    bool typed = false;
    QElapsedTimer sinceTyped;
    // The WiFi dialog is modal and trigger() blocks in its event loop, so a timer started
    // beforehand is what fills in and submits the dialog.
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* form = qobject_cast<AndroidWIFIForm*>(QApplication::activeModalWidget());
        // Ticks that fire before the dialog shows, or while another modal box is up, do nothing.
        if (!form)
            return;
        if (typed) {
            // A connection that never ends must fail the test, not hang it.
            if (sinceTyped.hasExpired(60000))
                form->done(0);
            return;
        }
        // Types the address only on the first tick that finds the dialog; typed prevents repeated
        // presses.
        typed = true;
        sinceTyped.start();
        form->findChild<QLineEdit*>(QStringLiteral("txtWifiSocket"))->setText(QStringLiteral("127.0.0.1"));
        // Emitting pressed() directly reaches the connect handler without a real mouse click.
        emit form->findChild<QPushButton*>(QStringLiteral("btnConnect"))->pressed();
    });
    // The timer ticks every 20 ms.
    typist.start(20);
    entry->trigger();
    // Reached once the dialog closes, either on success or through done(0) after 60 seconds.
    typist.stop();
    EXPECT_TRUE(typed);
    // On failure, the message shows the first message box text, if there is one.
    ASSERT_EQ(devices()->children.size(), 1) << (boxes.shown.isEmpty() ? std::string() : boxes.shown[0].text.toStdString());
    auto* node = static_cast<_AndroidDeviceItemNode*>(devices()->children[0]);
    EXPECT_EQ(node->text, QStringLiteral("Quillobarte Sim Phone"));
    EXPECT_TRUE(node->device.wifi);
    EXPECT_EQ(node->device.deviceId(), QStringLiteral("sim-0001"));
    EXPECT_EQ(node->device.imei, QStringLiteral("358240051111110"));
    EXPECT_EQ(w.tree()->currentIndex(), model().indexOfNode(node));
    // After connecting, the window's current page is the device info form.
    EXPECT_NE(dynamic_cast<AndroidDeviceInfoForm*>(w.currentPage()), nullptr);
}

}  // namespace
