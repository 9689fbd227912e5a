// The DeviceLink layer against scripted device peers.
#include "ErrorText.h"
#include "FakeDeviceLink.h"
#include "FakeServicePeer.h"
#include "IosFixture.h"
#include "ServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>

using fakedevicelink::message;
using fakedevicelink::str;

namespace {

// Only a name under which script() and the tests register a fake service.
const char kService[] = "com.quillobarte.test.devicelink";

// A device that sends its messages, then records (as XML) what the host sends until it closes.
class DeviceLink : public IosFixture {
protected:
    // The service thread uses this fixture's members: it must end first.
    void TearDown() override {
        // Applies only when script() ran. Closing the connection makes the peer's read return
        // empty, which ends its loop and sets done. Waiting keeps the thread from touching members
        // after they are destroyed.
        if (scripted) {
            connection->close();
            EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(testutil::kPatienceMs)), std::future_status::ready);
        }
        IosFixture::TearDown();
    }
    // extra runs first, then the scripted messages are written, then every host message is
    // recorded with its binary flag until the host closes. The mutex guards heard between the
    // service thread and the test.
    void script(QList<CFType> sends, std::function<void(FakeServicePeer&)> extra = {}) {
        scripted = true;
        backend->addService(QString::fromLatin1(kService), [this, sends, extra](const QString&) {
            return FakeService::fromFunction([this, sends, extra](FakeServicePeer& peer) {
                if (extra)
                    extra(peer);
                for (const CFType& m : sends)
                    peer.writeMessage(m);
                for (bool binary = false;;) {
                    const CFType m = peer.readMessage(&binary);
                    if (m.isEmpty())
                        break;
                    std::lock_guard lock(mutex);
                    heard.append({m, binary});
                }
                done.set_value();
            });
        });
        // Must follow addService, since starting the service runs the factory just registered.
        connection = mobiledevice_start_service(kUdid, kService);
    }
    // What the device heard once the host has closed.
    QList<std::pair<CFType, bool>> closeAndListen() {
        // Closing first is what ends the device's read loop. TearDown closes and waits again,
        // which is harmless because a ready future stays ready.
        connection->close();
        EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(testutil::kPatienceMs)), std::future_status::ready);
        std::lock_guard lock(mutex);
        return heard;
    }

    std::unique_ptr<ServiceConnection> connection;
    bool scripted = false;
    std::promise<void> done;
    // done is declared before finished, so it is built before get_future is called on it.
    std::future<void> finished = done.get_future();
    std::mutex mutex;
    QList<std::pair<CFType, bool>> heard;
};

TEST_F(DeviceLink, ReadyDeviceGetsNoReply) {
    // A device that opens with DLMessageDeviceReady ends the exchange at once, and the host sends
    // nothing back.
    script({message({str("DLMessageDeviceReady")})});
    mobiledevice_link_sc_version_exchange(*connection);
    EXPECT_TRUE(closeAndListen().isEmpty());
}

TEST_F(DeviceLink, VersionExchangeAnswersDLVersionsOk) {
    backend->addService(QString::fromLatin1(kService), [](const QString&) {
        return FakeService::fromFunction([](FakeServicePeer& p) { fakedevicelink::handshake(p); });
    });
    connection = mobiledevice_start_service(kUdid, kService);
    EXPECT_NO_THROW(mobiledevice_link_sc_version_exchange(*connection));
}

TEST_F(DeviceLink, WrongAnswerToTheVersionReplyFailsWithTheAnswer) {
    // The host answers the version message with DLVersionsOk, as XML, then expects the device to
    // be ready. The disconnect it gets instead becomes the error text, and the failure leaves the
    // connection open.
    script({message({str("DLMessageVersionExchange"), CFType::fromInt(300)}),
            message({str("DLMessageDisconnect"), str("<bye>")})});
    const QString error = errorOf([&] { mobiledevice_link_sc_version_exchange(*connection); });
    EXPECT_EQ(error, QStringLiteral("invalid feedback after send DLMessageVersionExchange.\n"
                                    "[\"DLMessageDisconnect\", \"<bye>\"]"));
    EXPECT_TRUE(connection->isOpen());
    const auto heard = closeAndListen();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_FALSE(heard[0].second);  // XML
    EXPECT_EQ(heard[0].first.arrayCount(), 2);
    EXPECT_EQ(heard[0].first.at(1).toString(), QStringLiteral("DLVersionsOk"));
}

// Empty error strings mean the call must not throw.
struct ReceiveCase {
    const char* name;
    CFType message;
    QString dlError;  // of recv_dlmessaeg
    QString processError;  // of recv_process_message
};

class Receive : public DeviceLink, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(Receive, ChecksTheMessageName) {
    const ReceiveCase& c = GetParam();
    // The message is sent twice because each of the two receive calls consumes one.
    script({c.message, c.message});
    CFType m;
    QString name;
    const QString e1 = errorOf([&] { mobiledevice_link_sc_recv_dlmessaeg(*connection, m, name, CFType()); });
    EXPECT_EQ(e1, c.dlError.isEmpty() ? QStringLiteral("<no exception>") : c.dlError);
    CFType body;
    const QString e2 = errorOf([&] { body = mobiledevice_link_sc_recv_process_message(*connection, CFType()); });
    EXPECT_EQ(e2, c.processError.isEmpty() ? QStringLiteral("<no exception>") : c.processError);
    if (c.processError.isEmpty())
        EXPECT_EQ(body.value(QStringLiteral("MessageName")).toString(), QStringLiteral("Response"));
}

CFType response() {
    CFType d = CFType::newDictionary();
    d.set(QStringLiteral("MessageName"), str("Response"));
    return d;
}

const QString kNotDL = QStringLiteral("Did not receive a DL* message as expected.");
const QString kNotProcess = QStringLiteral("Did not receive DLMessageProcessMessage as expected.");

// recv_dlmessaeg accepts a ping and a lowercase "dl" prefix, but recv_process_message accepts only
// DLMessageProcessMessage. A non-DL name, a dictionary, an empty array or a non-string first item
// fail both.
INSTANTIATE_TEST_SUITE_P(
    Link, Receive,
    ::testing::Values(ReceiveCase{"processMessage", message({str("DLMessageProcessMessage"), response()}), {}, {}},
                      ReceiveCase{"ping", message({str("DLMessagePing"), str("x")}), {}, kNotProcess},
                      ReceiveCase{"lowerCasePrefix", message({str("dlMessageProcessMessage")}), {}, kNotProcess},
                      ReceiveCase{"notDL", message({str("SDMessageProcessChanges")}), kNotDL, kNotDL},
                      ReceiveCase{"dictionary", response(), kNotDL, kNotDL},
                      ReceiveCase{"emptyArray", CFType::newArray(), kNotDL, kNotDL},
                      ReceiveCase{"nameNotAString", message({CFType::fromInt(1)}), kNotDL, kNotDL}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(DeviceLink, ProcessMessageWithoutBodyGivesAnEmptyValue) {
    script({message({str("DLMessageProcessMessage")})});
    CFType whole;
    // A process message with no item 1 gives an empty body. The whole one-item array still comes
    // back through the pointer.
    const CFType body = mobiledevice_link_sc_recv_process_message(*connection, CFType(), &whole);
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(whole.arrayCount(), 1);
}

TEST_F(DeviceLink, SendsProcessAndDisconnectMessagesAsBinary) {
    script({});
    const CFType sent = mobiledevice_link_sc_send_process_message(*connection, response());
    EXPECT_EQ(sent.at(1).value(QStringLiteral("MessageName")).toString(), QStringLiteral("Response"));
    // An empty reason is sent as the placeholder string, and a given reason is sent as it is. All
    // three messages are flagged binary.
    mobiledevice_link_sc_send_disconnect(*connection, QString());
    mobiledevice_link_sc_send_disconnect(*connection, QStringLiteral("done"));
    const auto heard = closeAndListen();
    ASSERT_EQ(heard.size(), 3);
    for (const auto& [m, binary] : heard)
        EXPECT_TRUE(binary);
    EXPECT_EQ(heard[0].first.at(0).toString(), QStringLiteral("DLMessageProcessMessage"));
    EXPECT_EQ(heard[1].first.at(1).toString(), QStringLiteral("___EmptyParameterString___"));
    EXPECT_EQ(heard[2].first.at(1).toString(), QStringLiteral("done"));
}

TEST_F(DeviceLink, QuotedRepliesAreCutTo800Characters) {
    script({message({str("DLMessageVersionExchange")}), message({str(QString(5000, QLatin1Char('<')))})});
    const QString error = errorOf([&] { mobiledevice_link_sc_version_exchange(*connection); });
    const QString quoted = error.section(QLatin1Char('\n'), 1);  // plain text: the box escapes it
    // The quote is 800 characters: the two characters `["` plus 798 '<'. It is kept raw, not
    // escaped.
    EXPECT_EQ(quoted, QStringLiteral("[\"") + QString(798, QLatin1Char('<')));
}

}  // namespace
