// The simulated app's own side of the protocol, spoken to by hand with raw
// bytes so that a fault in the system's protocol code cannot hide one here.
#include "SimCompanionApp.h"
#include "SimSession.h"

#include "AndroidTestSupport.h"
#include "TestHelpers.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

QByteArray lineFrom(QTcpSocket& s) {
    while (!s.canReadLine())
        if (!s.waitForReadyRead(5000))
            return "<timeout>";
    return s.readLine();
}

QByteArray control(quint16 port, const QByteArray& line) {
    QTcpSocket c;
    c.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!c.waitForConnected(5000))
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
    ASSERT_TRUE(s.waitForConnected(5000));
    EXPECT_EQ(lineFrom(s), "$ready:\n");
    EXPECT_EQ(lineFrom(s), "$hello:" + sim.deviceInfo().toUtf8() + "\n");
    s.write("$bye:\r\n");  // the app keeps what it got, CR and all
    s.waitForBytesWritten(5000);
    s.waitForDisconnected(5000);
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
    ASSERT_TRUE(s.waitForConnected(5000));
    lineFrom(s);
    lineFrom(s);
    s.write("$end:\n");
    const QByteArray reply = lineFrom(s);
    ASSERT_TRUE(reply.startsWith("$error:"));
    EXPECT_TRUE(SimSession::unfield(reply.mid(7).trimmed()).contains(QStringLiteral("$bye:")));
}

}  // namespace
