// The simulated app's own side of the protocol, spoken to by hand with raw
// bytes so that a fault in the system's protocol code cannot hide one here.
#include "SimCompanionApp.h"
#include "SimSession.h"

#include "android/Adb.h"

#include "AndroidTestSupport.h"
#include "TestHelpers.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

QByteArray lineFrom(QTcpSocket& s) {
    while (!s.canReadLine())
        if (!s.waitForReadyRead(testutil::kPatienceMs))
            return "<timeout>";
    return s.readLine();
}

QByteArray control(quint16 port, const QByteArray& line) {
    QTcpSocket c;
    c.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!c.waitForConnected(testutil::kPatienceMs))
        return "<no connection>";
    c.write(line + '\n');
    return lineFrom(c);
}

TEST(SimCompanionApp, ServesDeviceInfoFromItsFixtures) {
    SimCompanionApp sim(testutil::sourcePath(QStringLiteral("tools/android/sample")));
    const quint16 port = sim.start();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(sim.deviceInfo().startsWith(QStringLiteral("version=")));
    const quint16 servicePort = androidtest::freePort();
    EXPECT_EQ(control(port, "backup://127.0.0.1:" + QByteArray::number(servicePort) + "/device-info"), "1\n");
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), servicePort);
    ASSERT_TRUE(s.waitForConnected(testutil::kPatienceMs));
    EXPECT_EQ(lineFrom(s), "$ready:\n");
    EXPECT_EQ(lineFrom(s), "$hello:" + sim.deviceInfo().toUtf8() + "\n");
    s.write("$bye:\r\n");  // the app keeps what it got, CR and all
    s.waitForBytesWritten(testutil::kPatienceMs);
    s.waitForDisconnected(testutil::kPatienceMs);
    sim.stop();
    EXPECT_EQ(sim.receivedLines(QStringLiteral("device-info")), QStringList{QStringLiteral("$bye:\r")});
}

TEST(SimCompanionApp, RefusesWhatItCannotServe) {
    SimCompanionApp sim;
    const quint16 port = sim.start();
    const QByteArray unknown = control(port, "backup://127.0.0.1:34102/nothing");
    EXPECT_TRUE(unknown.startsWith('0'));
    EXPECT_EQ(SimSession::unfield(unknown.mid(1).trimmed()), QStringLiteral("unknown service nothing"));
    EXPECT_TRUE(control(port, "garbage").startsWith('0'));
    sim.setRefusal(QStringLiteral("busy"));
    EXPECT_EQ(control(port, "backup://127.0.0.1:34103/device-info"), "0" + QByteArray("busy").toBase64() + "\n");
    EXPECT_EQ(sim.receivedLines(QString()).size(), 3);
}

TEST(SimCompanionApp, AnswersAWrongLineWithError) {
    SimCompanionApp sim;
    const quint16 port = sim.start();
    const quint16 servicePort = androidtest::freePort();
    ASSERT_EQ(control(port, "backup://127.0.0.1:" + QByteArray::number(servicePort) + "/device-info"), "1\n");
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), servicePort);
    ASSERT_TRUE(s.waitForConnected(testutil::kPatienceMs));
    lineFrom(s);
    lineFrom(s);
    s.write("$end:\n");
    const QByteArray reply = lineFrom(s);
    ASSERT_TRUE(reply.startsWith("$error:"));
    EXPECT_TRUE(SimSession::unfield(reply.mid(7).trimmed()).contains(QStringLiteral("$bye:")));
}

// A service connection opened by hand: control line, connection, "$ready:".
struct RawService {
    QTcpSocket s;
    bool open(quint16 controlPort, const QByteArray& service) {
        const quint16 servicePort = androidtest::freePort();
        if (control(controlPort, "backup://127.0.0.1:" + QByteArray::number(servicePort) + "/" + service) != "1\n")
            return false;
        s.connectToHost(QStringLiteral("127.0.0.1"), servicePort);
        return s.waitForConnected(testutil::kPatienceMs) && lineFrom(s) == "$ready:\n";
    }
    void send(const QByteArray& bytes) {
        s.write(bytes);
        s.waitForBytesWritten(testutil::kPatienceMs);
    }
    QByteArray readExact(qint64 n) {
        while (s.bytesAvailable() < n)
            if (!s.waitForReadyRead(testutil::kPatienceMs))
                break;
        return s.read(n);
    }
};

struct AckCase {
    const char* name;
    QByteArray blockAck;  // what the computer answers to the block
    bool accepted;
};
class SimDownloadAcks : public ::testing::TestWithParam<AckCase> {};

// The app checks the computer's acknowledgements to the letter, so a client
// that adds anything to "." or "$file:" is caught.
TEST_P(SimDownloadAcks, AreTakenOnlyExactly) {
    SimCompanionApp sim;
    sim.setService(QStringLiteral("download"), [](SimSession& s) { s.sendFile("abc", 2); });
    RawService raw;
    ASSERT_TRUE(raw.open(sim.start(), "download"));
    EXPECT_EQ(lineFrom(raw.s), "$block:2\n");
    EXPECT_EQ(raw.readExact(2), "ab");
    raw.send(GetParam().blockAck);
    if (!GetParam().accepted) {
        EXPECT_TRUE(lineFrom(raw.s).startsWith("$error:"));
        return;
    }
    EXPECT_EQ(lineFrom(raw.s), "$block:1\n");
    EXPECT_EQ(raw.readExact(1), "c");
    raw.send(".\n");
    EXPECT_EQ(lineFrom(raw.s), ".\n");
    raw.send("$file:\n");
}
INSTANTIATE_TEST_SUITE_P(Sim, SimDownloadAcks,
                         ::testing::Values(AckCase{"exact", ".\n", true}, AckCase{"withCr", ".\r\n", false},
                                           AckCase{"withText", ".x\n", false}, AckCase{"empty", "\n", false}),
                         [](const auto& i) { return std::string(i.param.name); });

struct BlockLineCase {
    const char* name;
    QByteArray line;
};
class SimUploadBlocks : public ::testing::TestWithParam<BlockLineCase> {};

TEST_P(SimUploadBlocks, RefusesABlockLineThatIsNoPlainCount) {
    SimCompanionApp sim;
    sim.setService(QStringLiteral("upload"), [](SimSession& s) { s.receiveFile(); });
    RawService raw;
    ASSERT_TRUE(raw.open(sim.start(), "upload"));
    raw.send(GetParam().line + "\nxyz");
    EXPECT_TRUE(lineFrom(raw.s).startsWith("$error:"));
}
INSTANTIATE_TEST_SUITE_P(Sim, SimUploadBlocks,
                         ::testing::Values(BlockLineCase{"blank", "$block: 3"}, BlockLineCase{"sign", "$block:+3"},
                                           BlockLineCase{"zero", "$block:0"}, BlockLineCase{"empty", "$block:"},
                                           BlockLineCase{"notABlock", "$blob:3"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FakeAdb, RelaysOnlyBroadcastsToTheAppsReceiver) {
    SimCompanionApp sim;
    const quint16 port = sim.start();
    androidtest::FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(port));
    const QString url = QStringLiteral("backup://127.0.0.1:%1/device-info").arg(androidtest::freePort());
    Adb().am(QStringLiteral("SER123"), QStringLiteral("broadcast"), QStringLiteral("com.quillobarte.datasync/.Other"),
             {}, url, {}, {});
    EXPECT_TRUE(sim.receivedLines(QString()).isEmpty());
    Adb().am(QStringLiteral("SER123"), QStringLiteral("broadcast"),
             QStringLiteral("com.quillobarte.datasync/.AdbSyncBroadcastReceiver"), {}, url, {}, {});
    EXPECT_EQ(sim.receivedLines(QString()), QStringList{url});
}

TEST(FakeAdb, ABrokenScenarioIsAnAdbFailureNotAnEmptyList) {
    androidtest::FakeAdb fake;
    fake.write(androidtest::usbPhoneScenario(1));
    ASSERT_EQ(Adb().devices().size(), 1);
    testutil::writeFile(fake.dir() + QStringLiteral("/scenario.json"), "{\"devices\": [\"SER1");  // half written
    EXPECT_THROW(Adb().devices(), std::runtime_error);  // a watcher's poll changes nothing
}

}  // namespace
