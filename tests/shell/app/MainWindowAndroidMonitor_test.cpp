// The main window with the real Android device watcher, over the fake adb.
#include "MainWindowFixture.h"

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
    void setDevices(const QStringList& lines) {
        QJsonObject o;
        o.insert(QStringLiteral("devices"), QJsonArray::fromStringList(lines));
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

}  // namespace

#endif
