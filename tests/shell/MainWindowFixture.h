/*
 * MainWindowTest clears the data-root folders before and after each test and fills
 * MainWindowServices with stubs that answer from its own members. phones answers USB connections
 * by serial, iosValues answers iOS value reads by udid, and chosenCountry answers the country
 * chooser. A test sets those members and then calls open() to build the window over services; the
 * helpers then reach into the window's tree model. RecordingOpener captures URLs instead of
 * opening them.
 */
#pragma once
// A main window over a clean data root, with fake device layers: no adb, no
// device library, no update request, scripted message boxes.
#include "shell/MainWindow.h"

#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "android/AndroidDevice.h"
#include "core/FileUtils.h"
#include "ios/device/IOSDevice.h"
#include "platform/UrlOpener.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

// Registers itself as the global URL opener for its lifetime, records each URL and always reports
// success.
class RecordingOpener : public UrlOpener {
public:
    RecordingOpener() { setUrlOpener(this); }
    ~RecordingOpener() override { setUrlOpener(nullptr); }
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class MainWindowTest : public ::testing::Test {
protected:
    using Node = MainWindow::Node;

    // Delivers this thread's events until done() holds; false after
    // testutil::kPatienceMs.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, testutil::kPatienceMs); }

    void SetUp() override {
        // Clears every folder the window may write to, so earlier tests or runs leave no devices
        // or databases behind.
        for (const char* name : {"virtual_android", "virtual_ios", "local_databases", "ios_cache", "android_cache",
                                 "message_cache"})
            removeDirRecursively(root().filePath(QString::fromLatin1(name)));
        // ios_cache is also removed as a plain file, so either form is cleared.
        QFile::remove(root().filePath(QStringLiteral("ios_cache")));
        // These defaults keep the window offline: no adb watcher, no update request, and iOS
        // support reported as absent.
        services.watchAndroid = false;
        services.checkForUpdate = false;
        services.iosSupportLoaded = [] { return false; };
        // Every USB attempt is recorded in usbSerials; only serials found in phones succeed, and
        // device is filled from that entry.
        services.connectAndroidUsb = [this](const QString& serial, AndroidDevice& device, QWidget*) {
            usbSerials << serial;
            if (!phones.contains(serial))
                return false;
            device = phones.value(serial);
            return true;
        };
        services.readIosValues = [this](const QString& udid, const QStringList& keys) {
            // An unknown udid throws with a connection error message.
            if (!iosValues.contains(udid))
                throw std::runtime_error("Could not connect to the device.");
            QStringList out;
            // A missing key yields an empty string, so the answer stays aligned with keys.
            for (const QString& k : keys)
                out << iosValues[udid].value(k);
            return out;
        };
        services.chooseCountry = [this](QString& code, QWidget*) {
            ++countryChooserRuns;
            // An empty chosenCountry makes the stub return false without setting code; every call
            // is counted either way.
            if (chosenCountry.isEmpty())
                return false;
            code = chosenCountry;
            return true;
        };
    }
    void TearDown() override {
        // The window goes first, and deferred deletes are then flushed, so objects it scheduled
        // for deletion are gone before the folders are removed.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const char* name : {"virtual_android", "virtual_ios", "local_databases", "ios_cache", "android_cache",
                                 "message_cache"})
            removeDirRecursively(root().filePath(QString::fromLatin1(name)));
        QFile::remove(root().filePath(QStringLiteral("ios_cache")));
    }

    // The same directory that SetUp and TearDown clear.
    static QDir root() { return appDataDir(); }
    MainWindow& open() {
        window = std::make_unique<MainWindow>(nullptr, services);
        return *window;
    }
    ItemModelMain& model() { return *window->treeModel(); }
    Node* devices() { return model().devicesRoot; }
    Node* databases() { return model().localDbRoot; }
    static QStringList texts(const Node* parent) {
        QStringList out;
        for (const Node* n : parent->children)
            out << n->text;
        return out;
    }
    void select(Node* node) { window->tree()->setCurrentIndex(model().indexOfNode(node)); }
    Node* child(Node* parent, const QString& text) {
        for (Node* n : parent->children)
            if (n->text == text)
                return n;
        return nullptr;
    }
    static AndroidDevice phone(const QString& serial, const QString& uid, const QString& mmc = QStringLiteral("262")) {
        AndroidDevice d;
        d.serial = serial;
        d.uid = uid;
        d.manufacturer = QStringLiteral("Acme");
        d.model = QStringLiteral("X1");
        // The IMEI ends with the uid's last character, e.g. uid "u9" gives "356938035643809".
        d.imei = QStringLiteral("35693803564380") + uid.right(1);
        d.mmc = mmc;
        return d;
    }
    static AdbDevice adb(const QString& serial, const QString& state = QStringLiteral("device")) {
        AdbDevice d;
        d.serial = serial;
        d.state = state;
        // line mirrors one line of adb's device list: serial, a tab, then state.
        d.line = serial + QLatin1Char('\t') + state;
        return d;
    }

    MainWindowServices services;
    std::unique_ptr<MainWindow> window;
    MessageBoxRecorder boxes;
    QHash<QString, AndroidDevice> phones;  // by serial: what a USB connection yields
    QStringList usbSerials;
    QHash<QString, QHash<QString, QString>> iosValues;  // by udid: lockdown values
    QString chosenCountry;
    // Counts chooser calls whether or not a country was set.
    int countryChooserRuns = 0;
};
