#include "AndroidTestSupport.h"

#include "TestHelpers.h"

#include <QJsonArray>
#include <QSaveFile>
#include <QTcpServer>

#include "android/simpleprotocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace androidtest {

FakeAdb::FakeAdb() {
    qputenv("QUILLOBARTE_ADB", QV_FAKE_ADB);
    qputenv("QV_FAKE_ADB_SCENARIO", dir_.filePath(QStringLiteral("scenario.json")).toUtf8());
    write({});
}

void FakeAdb::write(QJsonObject scenario) {
    scenario[QStringLiteral("log")] = dir_.filePath(QStringLiteral("adb.log"));
    // Replaced in one step, so that a concurrent adb run never reads half a
    // file nor finds none.
    QSaveFile f(dir_.filePath(QStringLiteral("scenario.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(scenario).toJson());
    ASSERT_TRUE(f.commit());
}

QJsonObject FakeAdb::read() const {
    return QJsonDocument::fromJson(testutil::readFile(dir_.filePath(QStringLiteral("scenario.json")))).object();
}

QStringList FakeAdb::log() const {
    return QString::fromUtf8(testutil::readFile(dir_.filePath(QStringLiteral("adb.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QJsonObject usbPhoneScenario(quint16 companionPort, bool appInstalled) {
    QJsonArray packages{QStringLiteral("com.android.settings"), QStringLiteral("com.android.chrome")};
    if (appInstalled)
        packages.append(QStringLiteral("com.quillobarte.datasync"));
    return QJsonObject{{QStringLiteral("startServer"), QStringLiteral("* daemon started successfully\n")},
                       {QStringLiteral("devices"), QJsonArray{QStringLiteral("SER123\tdevice")}},
                       {QStringLiteral("packages"), packages},
                       {QStringLiteral("companionPort"), int(companionPort)}};
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void useFreeServicePorts() {
    simpleprotocol_testing::setPortPicker([] { return int(freePort()); });
}

void after(int delayMs, std::function<void()> fn) {
    std::thread([delayMs, fn = std::move(fn)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        fn();
    }).detach();
}

}  // namespace androidtest
