/*
 * Tests the line protocol helpers over in-memory buffers and real loopback sockets. They cover
 * command reading with its error prefix, length limit and CR handling, and block size checks. They
 * also cover expecting and sending commands, timed and cancelled reads, local port choice and
 * field coding. Loopback gives one thread a connected socket pair, so a test can act as the far
 * side through peer. Where a failure must also be reported to the far side, the test reads the
 * "$error:" line that peer receives.
 */
#include "android/CancelScope.h"
#include "android/simpleprotocol.h"

#include "TestHelpers.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QMutex>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace sp = simpleprotocol;

namespace {

// Two connected sockets in this thread; their waits work on each side alone.
struct Loopback {
    QTcpServer server;
    QTcpSocket client;
    std::unique_ptr<QTcpSocket> peer;
    // Connecting blocks up to the patience limit on each side. These are EXPECTs, so a failed
    // setup is reported and the test goes on.
    Loopback() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(client.waitForConnected(testutil::kPatienceMs));
        EXPECT_TRUE(server.waitForNewConnection(testutil::kPatienceMs));
        peer.reset(server.nextPendingConnection());
        // Detached from the server so the unique_ptr alone owns the accepted socket.
        peer->setParent(nullptr);
    }
    // Waits until the bytes are written, so the client side can read them in the same thread right
    // after.
    void peerSends(const QByteArray& bytes) {
        peer->write(bytes);
        ASSERT_TRUE(peer->waitForBytesWritten(testutil::kPatienceMs));
    }
    // Returns an empty array on timeout, so a comparison fails instead of the test hanging.
    QByteArray peerReceivesLine() {
        while (!peer->canReadLine())
            if (!peer->waitForReadyRead(testutil::kPatienceMs))
                return {};
        return peer->readLine();
    }
};

// Null and Transfer are both SocketDataTransferException; Null is the one whose message is "Null
// command.".
enum class Outcome { Line, Null, Remote, Transfer };
struct CommandCase {
    const char* name;
    QByteArray wire;
    Outcome outcome;
    QString text;  // the line, or the exception's message
};

class ReadCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ReadCommand, DecodesOrRaises) {
    const CommandCase& c = GetParam();
    QBuffer buf;
    buf.setData(c.wire);
    buf.open(QIODevice::ReadOnly);
    try {
        // A timeout of 0 is enough here, because the buffer already holds every byte.
        const QString line = sp::readCommand(&buf, 0);
        ASSERT_EQ(c.outcome, Outcome::Line) << "got line " << line.toStdString();
        EXPECT_EQ(line, c.text);
    } catch (const sp::RemoteException& e) {
        ASSERT_EQ(c.outcome, Outcome::Remote);
        EXPECT_EQ(QString::fromUtf8(e.what()), c.text);
    } catch (const sp::SocketDataTransferException& e) {
        ASSERT_TRUE(c.outcome == Outcome::Null || c.outcome == Outcome::Transfer) << e.what();
        EXPECT_EQ(QString::fromUtf8(e.what()) == QStringLiteral("Null command."), c.outcome == Outcome::Null)
            << e.what();
    }
}

// LF ends a line and every CR is dropped. A line left empty is "Null command.". Bytes are read as
// Latin-1, so UTF-8 "é" becomes two characters. "$error:" is case-sensitive, and its base64 UTF-8
// payload becomes the RemoteException text. A missing newline is a transfer error. The limit is
// 1<<20 = 1048576 raw bytes, checked before CRs are dropped, so a flood of CRs one byte over still
// fails.
INSTANTIATE_TEST_SUITE_P(
    Wire, ReadCommand,
    ::testing::Values(
        CommandCase{"crLf", "abc\r\n", Outcome::Line, QStringLiteral("abc")},
        CommandCase{"crInside", "a\rb\n", Outcome::Line, QStringLiteral("ab")},
        CommandCase{"loneLf", "\n", Outcome::Null, {}},
        CommandCase{"onlyCr", "\r\n", Outcome::Null, {}},
        CommandCase{"utf8BytesAsLatin1", "\xC3\xA9\n", Outcome::Line, QStringLiteral(u"\u00C3\u00A9")},
        CommandCase{"error", "$error:" + QByteArray("disk full").toBase64() + "\n", Outcome::Remote,
                    QStringLiteral("disk full")},
        CommandCase{"errorUtf8", "$error:" + QStringLiteral(u"plein \u00E9").toUtf8().toBase64() + "\n",
                    Outcome::Remote, QStringLiteral(u"plein \u00E9")},
        CommandCase{"errorEmpty", "$error:\n", Outcome::Remote, QString()},
        CommandCase{"errorIsCaseSensitive", "$Error:eA==\n", Outcome::Line, QStringLiteral("$Error:eA==")},
        CommandCase{"noNewline", "$bye:", Outcome::Transfer, {}},
        CommandCase{"overLimit", QByteArray((1 << 20) + 1, 'x') + "\n", Outcome::Transfer, {}},
        CommandCase{"carriageReturnFlood", QByteArray((1 << 20) + 1, '\r') + "\n", Outcome::Transfer, {}},
        CommandCase{"atLimit", QByteArray(1 << 20, 'x') + "\n", Outcome::Line, QString(1 << 20, QLatin1Char('x'))}),
    [](const auto& i) { return std::string(i.param.name); });

struct BlockCase {
    const char* name;
    QString line;
    qint64 size;  // 0: refused
};
class BlockSize : public ::testing::TestWithParam<BlockCase> {};

// Sizes from 1 to 16777216 are accepted. A zero, negative, too large or malformed size, or a line
// other than "$block:", throws LocalException after an "$error:" line is sent. That write is why a
// real socket is needed.
TEST_P(BlockSize, AcceptsOnlySaneSizes) {
    const BlockCase& c = GetParam();
    Loopback l;
    if (c.size > 0) {
        EXPECT_EQ(sp::blockSize(&l.client, c.line), c.size);
        return;
    }
    EXPECT_THROW(sp::blockSize(&l.client, c.line), sp::LocalException);
    EXPECT_TRUE(l.peerReceivesLine().startsWith("$error:"));  // the peer learns why
}

INSTANTIATE_TEST_SUITE_P(Wire, BlockSize,
                         ::testing::Values(BlockCase{"sendSize", QStringLiteral("$block:524288"), 524288},
                                           BlockCase{"one", QStringLiteral("$block:1"), 1},
                                           BlockCase{"max", QStringLiteral("$block:16777216"), 16777216},
                                           BlockCase{"zero", QStringLiteral("$block:0"), 0},
                                           BlockCase{"negative", QStringLiteral("$block:-5"), 0},
                                           BlockCase{"overMax", QStringLiteral("$block:16777217"), 0},
                                           BlockCase{"notANumber", QStringLiteral("$block:12ab"), 0},
                                           BlockCase{"notABlock", QStringLiteral("$file:"), 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// The exception text and the base64 payload of the "$error:" line sent to the far side are the
// same message.
TEST(SimpleProtocol, ExpectCommandTellsThePeerAndRaises) {
    Loopback l;
    l.peerSends("$count:5\n");
    try {
        sp::expectCommand(&l.client, QStringLiteral("$ready:"), testutil::kPatienceMs);
        FAIL() << "no exception";
    } catch (const sp::LocalException& e) {
        const QString text = QStringLiteral("invalid feedback [$count:5], must be [$ready:]");
        EXPECT_EQ(QString::fromUtf8(e.what()), text);
        EXPECT_EQ(l.peerReceivesLine(), "$error:" + text.toUtf8().toBase64() + "\n");
    }
}

// The prefix is matched, but the whole line is returned. The second line, which came in the same
// write, stays buffered for the next call.
TEST(SimpleProtocol, ExpectCommandMatchesThePrefixAndReturnsTheWholeLine) {
    Loopback l;
    l.peerSends("$batch:\n$batch:12,x\n");
    const auto batch = [&] { return sp::expectCommand(&l.client, QStringLiteral("$batch:"), testutil::kPatienceMs); };
    EXPECT_EQ(batch(), QStringLiteral("$batch:"));
    EXPECT_EQ(batch(), QStringLiteral("$batch:12,x"));
}

// The line goes out as UTF-8 with "\n". LF, CR or NUL in the argument throws std::invalid_argument
// before anything is written, which the next line received being "$bye:" confirms.
TEST(SimpleProtocol, SendCommandWritesUtf8AndRefusesLineBreaks) {
    Loopback l;
    sp::sendCommand(&l.client, QStringLiteral("$path:"), QStringLiteral(u"/sdcard/\u00E9t\u00E9"), true,
                    testutil::kPatienceMs);
    EXPECT_EQ(l.peerReceivesLine(), QStringLiteral(u"$path:/sdcard/\u00E9t\u00E9\n").toUtf8());
    for (const QString& bad : {QStringLiteral("a\nb"), QStringLiteral("a\rb"), QStringLiteral("a") + QChar(0)})
        EXPECT_THROW(sp::sendCommand(&l.client, QStringLiteral("$path:"), bad, true, testutil::kPatienceMs),
                     std::invalid_argument);
    sp::sendCommand(&l.client, QStringLiteral("$bye:"), QString(), true, testutil::kPatienceMs);
    EXPECT_EQ(l.peerReceivesLine(), "$bye:\n");  // nothing of the refused lines went out
}

// With a length of 0 nothing is written or read, and the target byte keeps its value.
TEST(SimpleProtocol, ZeroLengthsDoNothing) {
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    sp::writeAll(&buf, "x", 0, true, 0);
    EXPECT_EQ(buf.size(), 0);
    char c = 'q';
    sp::readFully(&buf, &c, 0, 0);
    EXPECT_EQ(c, 'q');
}

// Only 3 of 10 bytes arrive, so the 300 ms limit ends the read with an exception. The bytes
// already read remain in the buffer.
TEST(SimpleProtocol, StalledBlockFailsAfterAFiniteLimit) {
    Loopback l;
    l.peerSends("abc");
    QByteArray buf(10, '\0');
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(sp::readFully(&l.client, buf.data(), buf.size(), 300), sp::SocketDataTransferException);
    EXPECT_LT(t.elapsed(), testutil::kPatienceMs);
    EXPECT_EQ(buf.left(3), "abc");
}

// An unfinished line stays buffered across calls and is completed by later data, with the CR
// inside dropped. The third argument caps the length: "$d:xxxxx" is 8 characters against a cap of
// 7.
TEST(SimpleProtocol, ALineMayArriveInPieces) {
    Loopback l;
    l.peerSends("$a:1\r\n$b");
    EXPECT_EQ(sp::readLine(&l.client, testutil::kPatienceMs), QStringLiteral("$a:1"));
    l.peerSends("c:\r2\n");  // the rest of the second line comes only now
    EXPECT_EQ(sp::readLine(&l.client, testutil::kPatienceMs), QStringLiteral("$bc:2"));
    l.peerSends("$d:" + QByteArray(5, 'x') + "\n");
    EXPECT_THROW(sp::readLine(&l.client, testutil::kPatienceMs, 7), sp::SocketDataTransferException);
}

TEST(SimpleProtocol, PeerClosingEndsAnUnlimitedWait) {
    Loopback l;
    l.peerSends("ab");
    l.peer->disconnectFromHost();
    // A timeout of -1 means no limit; the far side closing still ends the wait, even with "ab"
    // unread.
    EXPECT_THROW(sp::readLine(&l.client, -1), sp::SocketDataTransferException);
}

// Within a CancelScope a wait with no limit ends by throwing an int once the flag is set. Here
// that happens about 200 ms in, well before the patience limit. After the scope ends, the same
// thread reads normally although the flag is still true.
TEST(SimpleProtocol, CancelEndsAnUnlimitedWaitWithinASlice) {
    Loopback l;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::thread canceller([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        *flag = true;
    });
    QElapsedTimer t;
    t.start();
    {
        CancelScope scope(flag.get());
        EXPECT_THROW(sp::readLine(&l.client, -1), int);
    }
    canceller.join();
    EXPECT_LT(t.elapsed(), testutil::kPatienceMs);
    // Outside the scope the same thread is not cancelled.
    l.peerSends("$ok:\n");
    EXPECT_EQ(sp::readLine(&l.client, testutil::kPatienceMs), QStringLiteral("$ok:"));
}

// With the counter at 99, two calls at the same minute and second give 44299 and then 44201. So
// the last two digits follow the counter, which goes from 99 to 01. Across every minute, second
// and three counter steps, ports stay within 10001..45999.
TEST(SimpleProtocol, LocalPortsFollowTheClockAndTheCounter) {
    simpleprotocol_testing::setPortCounter(99);
    EXPECT_EQ(sp::localPortAt(7, 42), 44299);
    EXPECT_EQ(sp::localPortAt(7, 42), 44201);
    simpleprotocol_testing::setPortCounter(1);
    int lowest = 1 << 30, highest = 0;
    for (int minute = 0; minute < 60; ++minute)
        for (int second = 0; second < 60; ++second)
            for (int i = 0; i < 3; ++i) {
                const int p = sp::localPortAt(minute, second);
                lowest = std::min(lowest, p);
                highest = std::max(highest, p);
            }
    EXPECT_GE(lowest, 10001);
    EXPECT_LE(highest, 45999);
}

// Four threads make 20 calls each at the same minute and second. All 80 ports must differ, so
// counter values handed out are not repeated across threads.
TEST(SimpleProtocol, LocalPortsDifferAcrossThreads) {
    QSet<int> ports;
    QMutex m;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const int p = sp::localPortAt(3, 10);
                QMutexLocker lock(&m);
                ports.insert(p);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ports.size(), 80);  // 80 calls in one "second" never reuse a counter value below 100
}

TEST(SimpleProtocol, Fields) {
    // Text with a comma and non-ASCII characters comes back unchanged. When decoding, newlines and
    // spaces inside the field are skipped.
    EXPECT_EQ(sp::decodeField(sp::encodeField(QStringLiteral(u"\u00E9t\u00E9, ok"))), QStringLiteral(u"\u00E9t\u00E9, ok"));
    EXPECT_EQ(sp::decodeField(QStringLiteral("ZGlz\nay BmdWxs")), QStringLiteral("disk full"));  // skips junk
}

}  // namespace
