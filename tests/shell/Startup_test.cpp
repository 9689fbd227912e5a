#include "shell/Startup.h"

#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"
#include "ios/device/mobiledevice.h"
#include "shell/MainWindow.h"
#include "shell/ItemModelMain.h"
#include "gui/ProgressForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <QProcess>

#include <gtest/gtest.h>

namespace {

StartupOptions testOptions() {
    StartupOptions o;
    o.sqliteVersion = [] { return 6; };
    o.loadIosSupport = [] { return true; };
    o.runEventLoop = false;
    o.services.watchAndroid = false;
    o.services.checkForUpdate = false;
    return o;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { removeDirRecursively(localDatabasesDir().absolutePath()); }
    void TearDown() override { removeDirRecursively(localDatabasesDir().absolutePath()); }
    MessageBoxRecorder boxes;
};

class WrongSqliteVersion : public StartupTest, public ::testing::WithParamInterface<int> {};

TEST_P(WrongSqliteVersion, EndsWithExitCodeOneBeforeAnythingElse) {
    const QString logs = appDataDir().filePath(QStringLiteral("qlogs"));
    removeDirRecursively(logs);
    StartupOptions o = testOptions();
    const int version = GetParam();
    o.sqliteVersion = [version] { return version; };
    bool iosLoaded = false;
    o.loadIosSupport = [&] { return iosLoaded = true; };
    EXPECT_EQ(runApplication(*qApp, o), 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("invalid libsqlite_qt.")));
    EXPECT_FALSE(QFileInfo::exists(logs));
    EXPECT_FALSE(iosLoaded);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

INSTANTIATE_TEST_SUITE_P(Versions, WrongSqliteVersion, ::testing::Values(5, 7));

TEST_F(StartupTest, WithoutIosSupportWarnsOnceOverTheShownWindow) {
    StartupOptions o = testOptions();
    o.loadIosSupport = [] { return false; };
    bool windowShown = false;
    boxes.onShown = [&](const ShownBox&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("MainWindow") && w->isVisible())
                windowShown = true;
    };
    EXPECT_EQ(runApplication(*qApp, o), 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(windowShown);
}

// Windows without a title of their own (progress dialogs with an empty one)
// are named after the product on the desktop, not after the program file.
TEST_F(StartupTest, UntitledWindowsAreNamedAfterTheProduct) {
    QGuiApplication::setApplicationDisplayName(QString());
    EXPECT_EQ(runApplication(*qApp, testOptions()), 0);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Quillobarte Vantorisk"));
}

// The real device layer while usbmuxd is installed but not running yet (it
// starts when a device is plugged in): no note, and the window subscribes to
// the device notifications, which wait for usbmuxd.
TEST_F(StartupTest, UsbmuxdNotRunningYetShowsNoNoteAndKeepsIosOn) {
    QTemporaryDir noMux;
    const QByteArray previous = qgetenv("USBMUXD_SOCKET_ADDRESS");
    qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:" + QFile::encodeName(noMux.filePath(QStringLiteral("usbmuxd"))));
    mobiledevice_install_backend(nullptr);
    StartupOptions o = testOptions();
    o.loadIosSupport = nullptr;  // mobiledevice_load_libraries itself
    bool subscribed = false;
    o.services.subscribeIos = [&](QObject* window, DeviceEventHandler connected, DeviceEventHandler disconnected) {
        mobiledevice_subscribe(window, std::move(connected), std::move(disconnected));
        subscribed = true;
    };
    EXPECT_EQ(runApplication(*qApp, o), 0);
    EXPECT_TRUE(mobiledevice_libraries_loaded());
    mobiledevice_install_backend(nullptr);
    if (previous.isNull())
        qunsetenv("USBMUXD_SOCKET_ADDRESS");
    else
        qputenv("USBMUXD_SOCKET_ADDRESS", previous);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(subscribed);
}

TEST_F(StartupTest, NoOldStoreNoProgressDialog) {
    QDir().mkpath(localDatabasesDir().filePath(QStringLiteral("Plain")));
    EXPECT_EQ(runApplication(*qApp, testOptions()), 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(StartupTest, OldStoresAreConvertedUnderADialogThatCannotBeCancelled) {
    // An unreadable old store: the conversion reports its error in the dialog
    // and start-up goes on.
    testutil::writeFile(localDatabasesDir().filePath(QStringLiteral("Old/mms.db")), "not a database");
    bool cancelDisabled = false;
    QString title;
    boxes.onShown = [&](const ShownBox&) {
        if (auto* form = qobject_cast<ProgressForm*>(QApplication::activeModalWidget())) {
            title = form->windowTitle();
            if (auto* cancel = form->findChild<QPushButton*>())
                cancelDisabled = !cancel->isEnabled();
        }
    };
    EXPECT_EQ(runApplication(*qApp, testOptions()), 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(cancelDisabled);
    EXPECT_EQ(title, QStringLiteral("Converting the local databases to the current format..."));
    EXPECT_TRUE(QFileInfo::exists(localDatabasesDir().filePath(QStringLiteral("Old/mms.db"))));
}

}  // namespace

namespace {

// Started without a display the application says so in one line and exits
// with an error, instead of Qt's abort.
TEST(Application, WithoutADisplaySaysSoAndFails) {
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QV_APP_EXE), {});
    ASSERT_TRUE(app.waitForFinished(testutil::kPatienceMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("no display"))) << err.toStdString();
}

// The web engine comes with the first conversation view: the program does
// not link it, so the loader maps none of it at start.
TEST(Application, StartsWithoutTheWebEngine) {
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QV_APP_EXE), {});
    ASSERT_TRUE(app.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(app.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QLatin1String("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QLatin1String("WebEngine"))) << libraries.toStdString();
}

}  // namespace
