// The phone connection threads and the Wi-Fi dialog, run the way the main
// window runs them (dialog, thread, exec, wait), against the simulated app
// and the fake adb. Message boxes are recorded instead of shown.
#include "android/workers/AndroidConnectWithUSBThread.h"
#include "android/workers/AndroidConnectWithWiFiThread.h"
#include "shell/AndroidWIFIForm.h"

#include "AndroidTestSupport.h"
#include "TestHelpers.h"

#include "core/FileUtils.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTranslator>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Boxes swaps in its own message-box handler for as long as it lives. Each text is recorded and
// answered with Ok, and the previous handler comes back on destruction. As a fixture member it is
// rebuilt for every test, so one test's boxes never show up in the next.
struct Boxes {
    QStringList texts;
    MessageBoxHandler previous;
    Boxes() {
        // The lambda captures this, so the Boxes object must outlive every box shown while its
        // handler is installed. Returning Ok plays the part of the user's press.
        previous = setMessageBoxHandler([this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            texts << text;
            return int(QMessageBox::Ok);
        });
    }
    // Restoring the saved handler means a test built without the fixture still sees the handler it
    // had before.
    ~Boxes() { setMessageBoxHandler(previous); }
};

// One connection run as the callers see it. It holds exec's return value (-1 until set), the
// form's cancel flag, the device record the thread filled, and how long the thread needed after
// exec returned.
struct Outcome {
    int result = -1;
    bool cancelled = false;
    AndroidDevice device;
    // Only thread.wait() after the dialog closes is timed. A thread that ignores a cancel shows up
    // as a large value, which the tests check against testutil::kPatienceMs.
    qint64 waitMs = 0;
};

// The callers' protocol, with an optional Cancel press after cancelAfterMs.
template <class Thread>
Outcome runConnection(const QString& arg, int cancelAfterMs = -1) {
    // The form is declared before the thread, so by reverse destruction order the thread object
    // goes away before the form it was handed.
    ProgressForm form(QStringLiteral("Connecting Android..."));
    Thread thread(arg, &form, nullptr);
    // A negative cancelAfterMs means no cancel at all. Otherwise the single shot, parented to the
    // form, fires in the form's loop during exec and emits the Cancel button's pressed signal
    // directly.
    if (cancelAfterMs >= 0)
        QTimer::singleShot(cancelAfterMs, &form,
                           [&form] { form.findChild<QPushButton*>(QStringLiteral("btnCancel"))->pressed(); });
    // The thread starts before exec, the same order the callers use. exec then runs the form's
    // loop until the form is closed, either by the thread or by Cancel.
    thread.start(QThread::InheritPriority);
    Outcome o;
    // The tests read 1 as a connection that succeeded and 0 as one that failed or was cancelled.
    o.result = form.exec();
    QElapsedTimer t;
    t.start();
    // wait() has no timeout, so a thread that never ends would hang the test here instead of
    // failing the elapsed-time check.
    thread.wait();
    o.waitMs = t.elapsed();
    o.cancelled = form.cancelled();
    // The device is read only after wait(), once the thread can no longer write to it.
    o.device = thread.device;
    return o;
}

// Every test gets a fresh simulated app on the port its start() returns, plus a recorder for
// message boxes.
class Connect : public ::testing::Test {
protected:
    void SetUp() override {
        androidtest::useFreeServicePorts();
        port_ = sim_.start();
        // A zero port means the simulator could not listen, and the ASSERT stops the test inside
        // SetUp.
        ASSERT_NE(port_, 0);
        // Wi-Fi connections are pointed at the port the simulator is listening on.
        androidconn_testing::setWifiControlPort(port_);
        androidconn_testing::setInstallSettleMs(10);
        // This resource path is only the default. Tests that need a real file or a missing one set
        // their own path after SetUp.
        androidconn_testing::setCompanionPackage(QStringLiteral(":/res/com.quillobarte.datasync.apk"));
    }
    // Members are built in declaration order, so boxes_ is installed after sim_ exists and is
    // removed before sim_ is destroyed.
    SimCompanionApp sim_;
    quint16 port_ = 0;
    Boxes boxes_;
};

// For a Wi-Fi device the host is kept as given and deviceId() is the uid. The USB test below shows
// a cable device uses its serial instead.
TEST_F(Connect, WifiFillsTheRecord) {
    const Outcome o = runConnection<AndroidConnectWithWiFiThread>(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.result, 1);
    EXPECT_FALSE(o.cancelled);
    // On failure the recorded box texts are printed to show why the run failed.
    EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(o.device.wifi);
    EXPECT_EQ(o.device.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.device.displayName(), QStringLiteral("Quillobarte Sim Phone"));
    EXPECT_EQ(o.device.uid, QStringLiteral("sim-0001"));
    EXPECT_EQ(o.device.deviceId(), QStringLiteral("sim-0001"));
    EXPECT_EQ(o.device.appVersion, 12);
}

// One device description for the simulator and whether the app version inside it must pass. The
// name becomes the test's suffix.
struct VersionCase {
    const char* name;
    QString description;
    bool accepted;
};
class AppVersion : public Connect, public ::testing::WithParamInterface<VersionCase> {};
// Version 8 is refused and 9 is accepted. A description with no version field is refused like an
// old one. Each refusal shows exactly one box.
TEST_P(AppVersion, MustBeNewerThanEight) {
    sim_.setDeviceInfo(GetParam().description);
    const Outcome o = runConnection<AndroidConnectWithWiFiThread>(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.result, GetParam().accepted ? 1 : 0);
    if (!GetParam().accepted) {
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral(
            "Quillobarte Data Sync on Android is too old. 3.1.9 needed. Please update it from Google Play.")));
    }
}
// The generator turns each case's name into the test-name suffix, for example
// Wifi/AppVersion.MustBeNewerThanEight/nine.
INSTANTIATE_TEST_SUITE_P(Wifi, AppVersion,
                         ::testing::Values(VersionCase{"eight", "version=8;model=M;uid=u", false},
                                           VersionCase{"nine", "version=9;model=M;uid=u", true},
                                           VersionCase{"none", "model=M;uid=u", false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Connect, WifiRefusalIsShownEscaped) {
    sim_.setRefusal(QStringLiteral("<b>no</b> storage"));
    const Outcome o = runConnection<AndroidConnectWithWiFiThread>(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("failed.&lt;b&gt;no&lt;/b&gt; storage")))
        << boxes_.texts[0].toStdString();
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("start backup://127.0.0.1:")));
}

// Ready is held back for kStallMs, so the thread is still waiting when Cancel comes at 300 ms.
// Both exec and the thread must then end quickly, with result 0 and the cancel flag set.
TEST_F(Connect, CancelDuringAStalledReadyEndsTheWait) {
    sim_.setReadyDelayMs(androidtest::kStallMs);
    const Outcome o = runConnection<AndroidConnectWithWiFiThread>(QStringLiteral("127.0.0.1"), 300);
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.cancelled);
    EXPECT_LT(o.waitMs, testutil::kPatienceMs);
    EXPECT_TRUE(boxes_.texts.isEmpty());  // a cancel shows nothing
}

// The port forward's removal stalls too: the Cancel still returns at once.
TEST_F(Connect, UsbCancelWithAStalledAdbEndsTheWait) {
    // The app stalls here too, so the USB thread is still mid-connection when Cancel is pressed.
    sim_.setReadyDelayMs(androidtest::kStallMs);
    androidtest::FakeAdb fake;
    QJsonObject scenario = androidtest::usbPhoneScenario(port_);
    // Every adb call containing "forward --remove" hangs, so the cleanup after a cancel cannot
    // count on adb returning.
    scenario[QStringLiteral("hang")] = QJsonArray{QStringLiteral("forward --remove")};
    fake.write(scenario);
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"), 300);
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.cancelled);
    EXPECT_LT(o.waitMs, testutil::kPatienceMs);
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

// With the app present the run gives a cable record: not Wi-Fi, the serial as the device id, the
// model taken from the app, and no install line in the fake adb's log.
TEST_F(Connect, UsbWithTheAppInstalledSkipsTheInstallation) {
    androidtest::FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(port_));
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"));
    EXPECT_EQ(o.result, 1) << boxes_.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(o.device.wifi);
    EXPECT_EQ(o.device.serial, QStringLiteral("SER123"));
    EXPECT_EQ(o.device.deviceId(), QStringLiteral("SER123"));
    EXPECT_EQ(o.device.model, QStringLiteral("Sim Phone"));
    // The spaces around "install" make the filter match it only as a separate word of a logged
    // command.
    EXPECT_TRUE(fake.log().filter(QStringLiteral(" install ")).isEmpty());
}

// With false as the second argument the phone lacks the app. The test checks that the package is
// copied and installed exactly once, by serial.
TEST_F(Connect, UsbInstallsAMissingApp) {
    androidtest::FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(port_, false));
    // A 100000-byte file of 'P's is set as the package, so the copy's size can be checked exactly.
    const QString apk = fake.dir() + QStringLiteral("/package.apk");
    testutil::writeFile(apk, QByteArray(100000, 'P'));
    androidconn_testing::setCompanionPackage(apk);
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"));
    EXPECT_EQ(o.result, 1) << boxes_.texts.join(QLatin1Char('\n')).toStdString();
    // The package is installed from a copy in the app data folder under a fixed name, not from
    // where it was found.
    const QString target = appDataDir().filePath(QStringLiteral("com.quillobarte.datasync.apk"));
    EXPECT_EQ(fake.log().filter(QStringLiteral(" install ")), QStringList{QStringLiteral("-s SER123 install ") + target});
    EXPECT_EQ(testutil::readFile(target).size(), 100000);
    // The copy must be unreadable by group and others, so masking those two bits must give an
    // empty set.
    EXPECT_EQ(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// A package path that does not exist stops the run before any install, with a single box.
TEST_F(Connect, UsbWithoutAPackageFileSaysSo) {
    androidtest::FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(port_, false));
    androidconn_testing::setCompanionPackage(fake.dir() + QStringLiteral("/missing.apk"));
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"));
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("is not included with this program")))
        << boxes_.texts[0].toStdString();
    EXPECT_TRUE(fake.log().filter(QStringLiteral(" install ")).isEmpty());
}

// Restricted shells refuse the package listing: the phone's description
// then tells whether the app answers.
TEST_F(Connect, UsbFailedPackageListingGoesOnToTheApp) {
    androidtest::FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(port_, true);
    // packagesFail makes the package listing fail. The app still answers on port_, so the run
    // succeeds anyway.
    s[QStringLiteral("packagesFail")] = true;
    fake.write(s);
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"));
    EXPECT_EQ(o.result, 1) << boxes_.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(o.device.model, QStringLiteral("Sim Phone"));
    EXPECT_TRUE(fake.log().filter(QStringLiteral(" install ")).isEmpty());  // never taken for "app absent"
}

TEST_F(Connect, UsbFailedPackageListingAndNoAppIsAnError) {
    androidtest::FakeAdb fake;
    // Nothing answers on a port from freePort(), so the failed listing cannot be excused. The
    // single box then carries both the advice heading and the listing error.
    QJsonObject s = androidtest::usbPhoneScenario(androidtest::freePort(), false);
    s[QStringLiteral("packagesFail")] = true;
    fake.write(s);
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"));
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("Please try the following:")));
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("Could not access the Package Manager")));
    EXPECT_TRUE(fake.log().filter(QStringLiteral(" install ")).isEmpty());
}

// adb's install answer is shown escaped, inside the box that asks the user to install the app
// first.
TEST_F(Connect, UsbInstallFailureShowsAdbsAnswer) {
    androidtest::FakeAdb fake;
    QJsonObject s = androidtest::usbPhoneScenario(port_, false);
    // The angle brackets at the end of the answer are there to check that it gets escaped.
    s[QStringLiteral("install")] = QStringLiteral("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE] <x>");
    fake.write(s);
    const QString apk = fake.dir() + QStringLiteral("/package.apk");
    testutil::writeFile(apk, "PK");
    androidconn_testing::setCompanionPackage(apk);
    const Outcome o = runConnection<AndroidConnectWithUSBThread>(QStringLiteral("SER123"));
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("download and install Quillobarte Data Sync first")));
    EXPECT_TRUE(boxes_.texts[0].contains(QStringLiteral("INSUFFICIENT_STORAGE] &lt;x&gt;")));
}

// ---- the dialog ----

TEST_F(Connect, WifiDialogConnectsATrimmedAddress) {
    // The address is padded with spaces, which the dialog must trim before connecting. The
    // accepted dialog keeps the device it connected.
    AndroidWIFIForm form(nullptr);
    form.findChild<QLineEdit*>(QStringLiteral("txtWifiSocket"))->setText(QStringLiteral("  127.0.0.1 "));
    // result() is read right after the press, so the whole connection must have finished by the
    // time pressed() returns.
    form.findChild<QPushButton*>(QStringLiteral("btnConnect"))->pressed();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.device.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form.device.uid, QStringLiteral("sim-0001"));
}

// The text typed into the address field, and whether the format check should reject it with an
// input-error box before any connection.
struct AddressCase {
    const char* name;
    QString text;
    bool inputError;
};
class WifiAddress : public Connect, public ::testing::WithParamInterface<AddressCase> {};
// Every case ends with one box and an empty uid. inputError tells which kind of box: the format
// message, or a later connection failure.
TEST_P(WifiAddress, IsCheckedBeforeAnyConnection) {
    AndroidWIFIForm form(nullptr);
    form.findChild<QLineEdit*>(QStringLiteral("txtWifiSocket"))->setText(GetParam().text);
    form.onBtnConnect();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes_.texts.size(), 1);
    // The format message counts whether it is the untranslated key itself or a translated text
    // containing "Input Error".
    EXPECT_EQ(boxes_.texts[0] == QStringLiteral("IDS_WIFI_SOCK_WRONG_FOR_EXAMPLE") ||
                  boxes_.texts[0].contains(QStringLiteral("Input Error")),
              GetParam().inputError)
        << boxes_.texts[0].toStdString();
    EXPECT_TRUE(form.device.uid.isEmpty());
}
INSTANTIATE_TEST_SUITE_P(Dialog, WifiAddress,
                         ::testing::Values(AddressCase{"threeParts", "192.168.0", true},
                                           AddressCase{"hostName", "phone.local", true},
                                           AddressCase{"withPort", "127.0.0.1:48889", true},
                                           AddressCase{"badOctetFailsLater", "999.1.1.1", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The test holds no pointer to the progress form the dialog opens, so the timer finds it among the
// top-level widgets and presses its Cancel.
TEST_F(Connect, WifiDialogStaysOpenAfterACancel) {
    sim_.setReadyDelayMs(androidtest::kStallMs);
    AndroidWIFIForm form(nullptr);
    form.findChild<QLineEdit*>(QStringLiteral("txtWifiSocket"))->setText(QStringLiteral("127.0.0.1"));
    // With no context object the timer runs in this thread's loop, and it fires while onBtnConnect
    // is inside the progress form's exec.
    QTimer::singleShot(300, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ProgressForm*>(w))
                p->findChild<QPushButton*>(QStringLiteral("btnCancel"))->pressed();
    });
    form.onBtnConnect();
    // After a cancel the dialog is not accepted, no device is kept and no box is shown, so the
    // user can try again.
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.device.uid.isEmpty());
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

// The English translation is installed only while the dialog is built, so texts set in its
// constructor come out translated. The checks then cover the 404x226 size, the frameless window,
// the button text and how the style sheet ends.
TEST(AndroidWIFIForm, LooksLikeItsDesign) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/en.qm")));
    QCoreApplication::installTranslator(&english);
    AndroidWIFIForm form(nullptr);
    // Removing the translator right after construction keeps it away from other tests, and it must
    // be removed before the stack object holding it is destroyed.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(form.size(), QSize(404, 226));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btnConnect"))->text(), QStringLiteral("Connect"));
    EXPECT_TRUE(form.styleSheet().endsWith(
        QStringLiteral(" #lbTipsDownloadWifiConnection { font-size:9px; color:#767B7C; margin:0 10px;}")));
    // The picture is written to the temp folder to be looked at by hand. Only whether the save
    // succeeded is checked.
    const QString png = QDir::temp().filePath(QStringLiteral("qv-android-wifi-form.png"));
    EXPECT_TRUE(form.grab().save(png));
}

}  // namespace
