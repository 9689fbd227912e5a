// The framed property-list transport over a socketpair, with a scripted peer.
#include "CFType.h"
#include "ErrorText.h"
#include "FakeServicePeer.h"
#include "HostilePlists.h"
#include "ServiceAbort.h"
#include "SocketServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice_socket.h"

#include <QDeadlineTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

// A client connection whose device end runs script on a thread of its own.
class Wire {
public:
    // fds[0] becomes the client under test and fds[1] the scripted device. Closing the peer after
    // the script lets the client see end of stream.
    explicit Wire(std::function<void(FakeServicePeer&)> script) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        client = std::make_unique<SocketServiceConnection>(fds[0]);
        peer = std::make_unique<FakeServicePeer>(fds[1]);
        thread = std::thread([this, script] {
            script(*peer);
            peer->close();
        });
    }
    // Closing the client ends the script's reads and writes.
    ~Wire() {
        // The client is closed before the join so that a script blocked reading or writing
        // returns. Otherwise the join would wait forever.
        client->close();
        thread.join();
    }
    std::unique_ptr<SocketServiceConnection> client;

private:
    std::unique_ptr<FakeServicePeer> peer;
    std::thread thread;
};

// The four-byte big-endian frame header. For example, 10 is sent as 00 00 00 0A.
QByteArray lengthPrefix(quint32 n) {
    char b[4];
    qToBigEndian(n, b);
    return QByteArray(b, 4);
}

QByteArray framed(const QByteArray& body) { return lengthPrefix(quint32(body.size())) + body; }

// With xmlChars > 0, a string of that many 'x' is appended so the request's XML is long enough to
// be cut when quoted.
CFType request(int xmlChars = 0) {
    CFType msg = CFType::newArray();
    msg.append(CFType::fromString(QStringLiteral("DLMessageProcessMessage")));
    if (xmlChars > 0)
        msg.append(CFType::fromString(QString(xmlChars, QLatin1Char('x'))));
    return msg;
}

struct ReplyCase {
    const char* name;
    QByteArray reply;  // what the device sends before closing
    QString error;  // first line of the error; empty: none
};

class Recmsg : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Recmsg, ShortOrOversizedRepliesAreProtocolErrors) {
    const ReplyCase& c = GetParam();
    Wire wire([&](FakeServicePeer& p) { p.writeAll(c.reply); });
    const CFType sent = request();
    if (c.error.isEmpty()) {
        EXPECT_TRUE(mobiledevice_recmsg(*wire.client, sent, testutil::kPatienceMs).isEmpty());
        return;
    }
    const QString text = errorOf([&] { mobiledevice_recmsg(*wire.client, sent, testutil::kPatienceMs); });
    // The error is the first line, a newline, then the request's full XML, since this short
    // request stays under the 800-character cut.
    EXPECT_EQ(text, c.error + QLatin1Char('\n') + QString::fromUtf8(sent.toPlistData(CFType::XmlFormat)));
}

// Two bytes cannot form a length. Length 10 with three bytes is cut short. 65 MiB is 68157440,
// over the 67108864 limit. 0x80000001 is read unsigned as 2147483649 and hits the same limit. A
// zero length and a body that is not a plist both read as an empty value.
INSTANTIATE_TEST_SUITE_P(
    Replies, Recmsg,
    ::testing::Values(
        ReplyCase{"twoBytesOfLength", QByteArray("\0\0", 2),
                  "mobiledevice_recmsg(msg-length) error, received length: 2."},
        ReplyCase{"bodyCutShort", lengthPrefix(10) + "abc", "mobiledevice_recmsg(msg) error, received length: 3."},
        ReplyCase{"over64MiB", lengthPrefix(65u * 1024 * 1024) + "x",
                  "mobiledevice_recmsg(msg-length) error, message length 68157440 is over the limit of 67108864 "
                  "bytes."},
        ReplyCase{"topBitSet", lengthPrefix(0x80000001u),
                  "mobiledevice_recmsg(msg-length) error, message length 2147483649 is over the limit of 67108864 "
                  "bytes."},
        ReplyCase{"zeroLengthIsAnEmptyValue", lengthPrefix(0), ""},
        ReplyCase{"bodyNotAPlistIsAnEmptyValue", lengthPrefix(5) + "hello", ""}),
    [](const auto& i) { return std::string(i.param.name); });

// Lists that crashed, exhausted or froze earlier readers, as device replies:
// a refusal fails the exchange with its text, a body that is no property
// list reads as an empty reply, the rest as its tree. Either of the first two
// goes to the log with the service it came from.
class HostileReply : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReply, EndsInItsRefusalOrItsTree) {
    const HostileCase& c = GetParam();
    const QByteArray body = c.bytes();
    // Bodies over the frame limit are rejected by the length check before any parse, so they say
    // nothing about the parser.
    if (body.size() > qsizetype(kMaxFrameBytes))
        GTEST_SKIP() << "larger than any device message";
    Wire wire([&](FakeServicePeer& p) { p.writeAll(framed(body)); });
    // The service name is set so the warning can name the service the list came from.
    wire.client->setServiceName(QStringLiteral("com.apple.mobilesync"));
    const CFType sent = request();
    const testutil::WarningCapture warnings;
    const QString logged = QStringLiteral("The property list from the device service com.apple.mobilesync");
    // A refused list throws "mobiledevice_recmsg(msg) error: " plus its bound text and the quoted
    // request. It also logs exactly one warning that starts with the service line and ends with
    // the same text.
    if (c.refused != PlistBound::Within) {
        const QString text = errorOf([&] { mobiledevice_recmsg(*wire.client, sent, testutil::kPatienceMs); });
        EXPECT_EQ(text, QStringLiteral("mobiledevice_recmsg(msg) error: ") + plistBoundText(c.refused) +
                            QLatin1Char('\n') + QString::fromUtf8(sent.toPlistData(CFType::XmlFormat)));
        ASSERT_EQ(warnings.lines().size(), 1);
        EXPECT_TRUE(warnings.lines()[0].startsWith(logged));
        EXPECT_TRUE(warnings.lines()[0].endsWith(plistBoundText(c.refused)));
        return;
    }
    // Within bounds, only a body that is no property list reads as empty, and only that case logs
    // one warning.
    EXPECT_EQ(mobiledevice_recmsg(*wire.client, sent, testutil::kPatienceMs).isEmpty(), !c.isList);
    EXPECT_EQ(warnings.lines().size(), c.isList ? 0 : 1);
    if (!c.isList && !warnings.lines().isEmpty())
        EXPECT_TRUE(warnings.lines()[0].startsWith(logged));
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileReply, ::testing::ValuesIn(hostileCases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Recmsg, StatusHoldingANulReadsAsTheTextBeforeIt) {
    // A binary plist dictionary whose "Status" value holds a NUL. Reading it back gives only
    // "Comp", the text before the NUL.
    const QByteArray body = binaryPlist({{PlistContainer::Dictionary, {1, 2}, {}},
                                         {{}, {}, "Status"},
                                         {{}, {}, QByteArray("Comp\0lete", 9)}});
    Wire wire([&](FakeServicePeer& p) { p.writeAll(framed(body)); });
    EXPECT_EQ(mobiledevice_recmsg(*wire.client, request(), testutil::kPatienceMs)
                  .value(QStringLiteral("Status"))
                  .toString(),
              QStringLiteral("Comp"));
}

TEST(Recmsg, QuotesTheRequestCutTo800Characters) {
    // The peer closes at once, so the four-byte length read gets 0 bytes.
    Wire wire([](FakeServicePeer&) {});
    const CFType sent = request(900);
    const QString xml = QString::fromUtf8(sent.toPlistData(CFType::XmlFormat));
    ASSERT_GT(xml.size(), 900);
    const QString text = errorOf([&] { mobiledevice_recmsg(*wire.client, sent, testutil::kPatienceMs); });
    // The request's XML is over 900 characters, and only its first 800 follow the newline.
    EXPECT_EQ(text, QStringLiteral("mobiledevice_recmsg(msg-length) error, received length: 0.\n") + xml.left(800));
    // Without a request nothing is quoted.
    EXPECT_EQ(errorOf([&] { mobiledevice_recmsg(*wire.client, CFType(), testutil::kPatienceMs); }),
              QStringLiteral("mobiledevice_recmsg(msg-length) error, received length: 0."));
}

struct ReplyTextCase {
    const char* name;
    // The reply is built by a function, so each case constructs its value only when its test runs.
    std::function<CFType()> reply;
    QString text;
};

class ReplyText : public ::testing::TestWithParam<ReplyTextCase> {};

TEST_P(ReplyText, ShowsTheTopLevelOnly) {
    EXPECT_EQ(mobiledevice_reply_text(GetParam().reply()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyText,
    ::testing::Values(
        ReplyTextCase{"dictionaryByItsEntries",
                      [] {
                          CFType d = CFType::newDictionary();
                          // Entries appear in insertion order. Strings are quoted, booleans and
                          // numbers plain, data as its byte count, and nested containers only as
                          // item or entry counts.
                          d.set(QStringLiteral("Status"), CFType::fromString(QStringLiteral("<Busy>")))
                              .set(QStringLiteral("Count"), CFType::fromInt(3))
                              .set(QStringLiteral("Ok"), CFType::fromBool(false))
                              .set(QStringLiteral("Blob"), CFType::fromByteArray("abcd"))
                              .set(QStringLiteral("Files"), CFType::newArray().append(CFType::fromInt(1)))
                              .set(QStringLiteral("Info"), CFType::newDictionary());
                          return d;
                      },
                      R"({"Status": "<Busy>", "Count": 3, "Ok": false, "Blob": <4 bytes>, "Files": [1 items], )"
                      R"("Info": {0 entries}})"},
        ReplyTextCase{"arrayByItsItems",
                      [] {
                          return CFType::newArray()
                              .append(CFType::fromString(QStringLiteral("DLMessageDisconnect")))
                              .append(CFType::newArray());
                      },
                      R"(["DLMessageDisconnect", [0 items]])"},
        ReplyTextCase{"deepestReplyAllowed",
                      [] { return CFType::fromPlistData(nestedXmlPlist(kMaxPlistDepth, PlistContainer::Dictionary)); },
                      R"({"k": {1 entries}})"},
        ReplyTextCase{"cutTo800Characters",
                      [] {
                          CFType a = CFType::newArray();
                          for (int i = 0; i < 1000; ++i)
                              a.append(CFType::fromString(QStringLiteral("x")));
                          return a;
                      },
                      QStringLiteral("[") + QStringLiteral(R"("x", )").repeated(160).left(799)},
        ReplyTextCase{"nothing", [] { return CFType(); }, QStringLiteral("nothing")}),
    [](const auto& i) { return std::string(i.param.name); });

// 8 MiB exceeds a socket buffer, so the send has to loop over partial writes while the peer reads.
// The inner scope joins the peer thread before received is compared, and the frame body must equal
// the binary serialization.
TEST(Sendmsg, LargeFrameIsSentWholeAcrossPartialSends) {
    QByteArray received;
    CFType msg = CFType::newArray();
    msg.append(CFType::fromByteArray(QByteArray(8 * 1024 * 1024, 'q')));  // far more than a socket buffer
    {
        Wire wire([&](FakeServicePeer& p) { p.readFrame(received); });
        mobiledevice_sendmsg(*wire.client, msg, true, kDeviceMessageTimeoutMs);
    }
    EXPECT_EQ(received, msg.toPlistData(CFType::BinaryFormat));
}

TEST(Sendmsg, PeerThatStopsReadingEndsTheSendAtTheTimeLimit) {
    Wire wire([](FakeServicePeer& p) {
        // The peer waits only for the client's hang-up and never reads, so the 8 MiB body cannot
        // drain.
        pollfd f{p.fd(), POLLRDHUP, 0};  // reads nothing until the client goes
        ::poll(&f, 1, -1);
    });
    CFType msg = CFType::newArray();
    msg.append(CFType::fromByteArray(QByteArray(8 * 1024 * 1024, 'q')));
    const QString text = errorOf([&] { mobiledevice_sendmsg(*wire.client, msg, true, 200); });
    // The four-byte length fits in the buffer, so the failure comes on the body when the 200 ms
    // limit runs out.
    EXPECT_TRUE(text.startsWith(QStringLiteral("mobiledevice_sendmsg(msg) error.\n"))) << text.toStdString();
}

TEST(Sendmsg, UnwritableValueSendsNothing) {
    QByteArray seen;
    {
        Wire wire([&](FakeServicePeer& p) {
            char c;
            if (p.readExact(&c, 1))
                seen.append(c);
        });
        // An empty value is sent as nothing and does not throw. The peer's one-byte read fails
        // when the Wire closes the client.
        EXPECT_NO_THROW(mobiledevice_sendmsg(*wire.client, CFType(), false, 1000));
    }
    EXPECT_TRUE(seen.isEmpty());
}

TEST(Sendmsg, ClosedPeerIsAnError) {
    Wire wire([](FakeServicePeer&) {});
    char probe;
    // A receive of 0 bytes shows the peer has closed its end.
    EXPECT_EQ(mobiledevice_recv(*wire.client, &probe, 1, testutil::kPatienceMs), 0);  // the peer has gone
    const QString text = errorOf([&] { mobiledevice_sendmsg(*wire.client, request(), false, 1000); });
    // The send then fails already at the length prefix, and the error quotes the request as XML,
    // since the binary flag is false.
    EXPECT_TRUE(text.startsWith(QStringLiteral("mobiledevice_sendmsg(msg-length) error.\n<?xml"))) << text.toStdString();
}

TEST(Recv, ZeroLengthTouchesNothingAndTimeoutEndsTheWait) {
    Wire wire([](FakeServicePeer& p) {
        p.writeAll("ab", 2);
        char c;
        p.readExact(&c, 1);  // holds the connection open until the client closes
    });
    char buf[8];
    // A zero-length receive returns 0 without waiting.
    EXPECT_EQ(mobiledevice_recv(*wire.client, buf, 0, 10), 0);
    ASSERT_EQ(mobiledevice_socket_wait(*wire.client, testutil::kPatienceMs, true), 1);  // "ab" has arrived
    // Only 2 of the 8 bytes requested arrive. After 50 ms without more data, the receive returns
    // the 2 it has instead of failing.
    EXPECT_EQ(mobiledevice_recv(*wire.client, buf, 8, 50), 2);  // then 50 ms without data
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("ab"));
    // With nothing left to read, the read wait times out with 0. The write wait succeeds with 1,
    // and a zero-length send returns 0.
    EXPECT_EQ(mobiledevice_socket_wait(*wire.client, 10, true), 0);
    EXPECT_EQ(mobiledevice_socket_wait(*wire.client, 10, false), 1);
    EXPECT_EQ(mobiledevice_send(*wire.client, "x", 0, 10), 0);
}

TEST(Recv, ZeroTimeoutWaitsWithoutLimit) {
    Wire wire([](FakeServicePeer& p) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        p.writeAll("late", 4);
        char c;
        p.readExact(&c, 1);
    });
    char buf[4];
    // A timeout of 0 means no limit, so the receive waits out the peer's 100 ms delay and gets all
    // four bytes.
    EXPECT_EQ(mobiledevice_recv(*wire.client, buf, 4, 0), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("late"));
}

// A receive blocked on a silent device ends when another thread triggers the
// ServiceAbort of the receiving thread, as the worker's cancel (the integer
// -1), not as an error; a connection opened after the trigger fails at once.
TEST(ServiceAbort, BreaksABlockedReceiveFromAnotherThread) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    FakeServicePeer silent(fds[1]);
    std::atomic<ServiceAbort*> workerAbort{nullptr};
    bool cancelled = false;
    bool laterCancelled = false;
    std::thread worker([&] {
        // The abort scope belongs to the worker thread. Receives on this thread, on both
        // connections, answer its trigger.
        ServiceAbort scope;
        SocketServiceConnection connection(fds[0]);
        // Published only after the connection exists, so the trigger cannot come before the
        // receive it is meant to break.
        workerAbort = &scope;
        try {
            (void)mobiledevice_recmsg(connection, CFType(), kDeviceMessageTimeoutMs);
        } catch (int) {
            // Only an int is caught here, so any other exception, such as a timeout error, leaves
            // cancelled false.
            cancelled = true;
        }
        int more[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, more), 0);
        FakeServicePeer alsoSilent(more[1]);
        SocketServiceConnection later(more[0]);
        try {
            (void)mobiledevice_recmsg(later, CFType(), kDeviceMessageTimeoutMs);
        } catch (int) {
            laterCancelled = true;
        }
    });
    // A 60-second ceiling on the wait, polled every 2 ms, makes a worker that never starts fail
    // the assertion instead of hanging the test.
    const QDeadlineTimer ceiling(60000);
    while (!workerAbort && !ceiling.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(workerAbort.load(), nullptr);
    workerAbort.load()->trigger();
    worker.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(laterCancelled);
}

}  // namespace
