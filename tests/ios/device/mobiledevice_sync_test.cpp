// Synchronisation sessions against the scripted synchronisation peer.
#include "ErrorText.h"
#include "FakeDeviceLink.h"
#include "FakeServicePeer.h"
#include "FakeSyncService.h"
#include "IosFixture.h"
#include "ServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice_sync.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using fakedevicelink::message;
using fakedevicelink::str;

namespace {

// Builds a dictionary keyed by each given id, each value a contact record whose "first name" is
// "Name " plus the id; records({"1", "2"}) gives two entries, "1" with "Name 1" and "2" with "Name
// 2".
CFType records(std::initializer_list<const char*> ids) {
    CFType d = CFType::newDictionary();
    for (const char* id : ids) {
        CFType r = CFType::newDictionary();
        r.set(QStringLiteral("com.apple.syncservices.RecordEntityName"), str("com.apple.contacts.Contact"))
            .set(QStringLiteral("first name"), str(QStringLiteral("Name %1").arg(QLatin1String(id))));
        d.set(QString::fromLatin1(id), r);
    }
    return d;
}

// Each test gets a fresh FakeSyncDevice, registered as the factory for the sync service's name, so
// any session the code under test opens talks to the device the test then inspects through sync.
class Sync : public IosFixture {
protected:
    void SetUp() override {
        IosFixture::SetUp();
        sync = std::make_shared<FakeSyncDevice>();
        // The lambda captures its own copy of the shared pointer, so the device stays alive for as
        // long as the backend keeps the factory, and every service it creates shares that one
        // device.
        auto device = sync;
        backend->addService(QString::fromLatin1(FakeSyncService::kName),
                            [device](const QString&) { return std::make_unique<FakeSyncService>(device); });
    }
    // Fills a script through the given change and hands it to the device; the tests call it before
    // mobiledevice_sync_start so the script is in place when the session opens.
    void play(std::function<void(FakeSyncScript&)> change) {
        FakeSyncScript s;
        change(s);
        sync->setScript(s);
    }
    // The data class's three strings come back as elements 1 to 3 of the first message the device
    // receives, as the load test checks.
    const SyncDataClass contacts{QStringLiteral("com.apple.Contacts"), QStringLiteral("---"),
                                 QStringLiteral("2013-05-06T07:08:09")};
    std::shared_ptr<FakeSyncDevice> sync;
    // Filled by mobiledevice_sync_start, which takes it by reference, and stays with the test
    // afterwards, even when a later step fails.
    std::unique_ptr<ServiceConnection> connection;
};

// Four batches are scripted and one is not a dictionary: only the three dictionaries are returned,
// yet four acknowledgements go out, one for each batch including the one that was dropped, so
// batches[2] is the batch holding record "4".
TEST_F(Sync, LoadPullsEveryBatchAndAcknowledgesEach) {
    play([](FakeSyncScript& s) {
        s.batches = {records({"1", "2"}), str("not a dictionary"), records({"3"}), records({"4"})};
    });
    // The value stored under "Contacts" must be a real boolean false, not merely missing, which is
    // why isBoolean is checked as well as the value.
    EXPECT_EQ(mobiledevice_sync_set_tethered(kUdid, QStringLiteral("Contacts"), false), 0);
    const CFType tethered = backend->domain(kUdid, QStringLiteral("com.apple.mobile.tethered_sync"));
    EXPECT_TRUE(tethered.value(QStringLiteral("Contacts")).value(QStringLiteral("DisableTethered")).isBoolean());
    EXPECT_FALSE(tethered.value(QStringLiteral("Contacts")).value(QStringLiteral("DisableTethered")).toBool(true));

    mobiledevice_sync_start(kUdid, contacts, connection, false);
    const QList<CFType> batches = mobiledevice_sync_get_all_records(*connection, contacts);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].dictionaryCount(), 2);
    EXPECT_EQ(batches[2].value(QStringLiteral("4")).value(QStringLiteral("first name")).toString(),
              QStringLiteral("Name 4"));

    connection->close();
    QList<CFType> heard;
    // The fake receives its messages asynchronously, so this polls until six have come in: one
    // announce, one request for all records and four acknowledgements.
    testutil::waitUntil([&] { return (heard = sync->received()).size() >= 6; });
    QStringList names;
    for (const CFType& m : heard)
        names.append(fakedevicelink::nameOf(m));
    EXPECT_EQ(names, (QStringList{"SDMessageSyncDataClassWithDevice", "SDMessageGetAllRecordsFromDevice",
                                  "SDMessageAcknowledgeChangesFromDevice", "SDMessageAcknowledgeChangesFromDevice",
                                  "SDMessageAcknowledgeChangesFromDevice", "SDMessageAcknowledgeChangesFromDevice"}));
    // The announce is a five-element array with the message name at index 0; the integer at index
    // 4 is checked exactly as it is sent.
    const CFType announce = heard.value(0);
    ASSERT_EQ(announce.arrayCount(), 5);
    EXPECT_EQ(announce.at(1).toString(), QStringLiteral("com.apple.Contacts"));
    EXPECT_EQ(announce.at(2).toString(), QStringLiteral("---"));
    EXPECT_EQ(announce.at(3).toString(), QStringLiteral("2013-05-06T07:08:09"));
    EXPECT_EQ(announce.at(4).toInt(), 106);
}

// When the device reports ready before sending any batch, the loader returns an empty list instead
// of waiting for records.
TEST_F(Sync, DeviceReadyAtOnceGivesNoRecords) {
    play([](FakeSyncScript& s) { s.readyFirst = true; });
    mobiledevice_sync_start(kUdid, contacts, connection, false);
    EXPECT_TRUE(mobiledevice_sync_get_all_records(*connection, contacts).isEmpty());
}

// The returned map pairs each local id with the id the fake device gives it, "device-" followed by
// that id, so "-7" maps to "device--7"; exactly one DLMessagePing comes between the announce and
// the single SDMessageProcessChanges.
TEST_F(Sync, SendPingsOnceRemapsAndFinishes) {
    mobiledevice_sync_start(kUdid, contacts, connection, true);
    const CFType map = mobiledevice_sync_send_changes(*connection, records({"-7", "-8"}), contacts,
                                                      str("___EmptyParameterString___"));
    EXPECT_EQ(map.dictionaryCount(), 2);
    EXPECT_EQ(map.value(QStringLiteral("-7")).toString(), QStringLiteral("device--7"));
    EXPECT_EQ(map.value(QStringLiteral("-8")).toString(), QStringLiteral("device--8"));
    mobiledevice_sync_finish(*connection, contacts);
    EXPECT_EQ(sync->receivedNames(),
              (QStringList{"SDMessageSyncDataClassWithDevice", "DLMessagePing", "SDMessageProcessChanges",
                           "SDMessageFinishSessionOnDevice"}));
    // Index 2 is the SDMessageProcessChanges message; element 3 must be a boolean and element 4
    // carries the parameter string passed to send_changes.
    const CFType pushed = sync->received().value(2);
    EXPECT_TRUE(pushed.at(3).isBoolean());
    EXPECT_EQ(pushed.at(4).toString(), QStringLiteral("___EmptyParameterString___"));
}

// With no step, the wrong reply is expected to make the start itself fail; with a step, the start
// must succeed and only the step fails. request is the message whose reply is wrong, and replyName
// is that reply's first element.
struct WrongCase {
    const char* name;
    std::function<void(FakeSyncScript&)> script;
    std::function<void(ServiceConnection&, const SyncDataClass&)> step;  // after a good start; none: the start
    QString request;
    QString replyName;
};

class WrongReply : public Sync, public ::testing::WithParamInterface<WrongCase> {};

// The error names the request and then, after a newline, prints the reply array starting with its
// name; the connection is still assigned and open, so closing it is left to the caller.
TEST_P(WrongReply, FailsWithTheRequestAndTheReplyAndLeavesTheConnectionOpen) {
    const WrongCase& c = GetParam();
    play(c.script);
    QString error;
    if (!c.step) {
        error = errorOf([&] { mobiledevice_sync_start(kUdid, contacts, connection, false); });
    } else {
        mobiledevice_sync_start(kUdid, contacts, connection, false);
        error = errorOf([&] { c.step(*connection, contacts); });
    }
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("invalid feedback after send %1.\n[\"%2\"").arg(c.request, c.replyName)))
        << error.toStdString();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Sync, WrongReply,
    ::testing::Values(
        WrongCase{"dataClassAnswer", [](FakeSyncScript& s) { s.dataClassAnswer = "SDMessageRefuseToSyncDataClassWithComputer"; },
                  {}, "SDMessageSyncDataClassWithDevice", "SDMessageRefuseToSyncDataClassWithComputer"},
        WrongCase{"nameInLowerCase", [](FakeSyncScript& s) { s.dataClassAnswer = "sdmessagesyncdataclasswithcomputer"; },
                  {}, "SDMessageSyncDataClassWithDevice", "sdmessagesyncdataclasswithcomputer"},
        WrongCase{"remapAnswer", [](FakeSyncScript& s) { s.remapAnswer = "SDMessageCancelSession"; },
                  [](ServiceConnection& c, const SyncDataClass& d) {
                      // The scripted device answers this one-record SDMessageProcessChanges with a
                      // cancel, so the failure comes from send_changes and not from the start.
                      mobiledevice_sync_send_changes(c, records({"1"}), d, str("___EmptyParameterString___"));
                  },
                  "SDMessageProcessChanges", "SDMessageCancelSession"}),
    [](const auto& i) { return std::string(i.param.name); });

// A disconnect answered during the handshake makes the start fail on DLMessageVersionExchange,
// before the data class is announced, and the connection is still handed back.
TEST_F(Sync, HandshakeFailureKeepsTheConnectionForTheCaller) {
    play([](FakeSyncScript& s) { s.readyAnswer = "DLMessageDisconnect"; });
    const QString error = errorOf([&] { mobiledevice_sync_start(kUdid, contacts, connection, false); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("invalid feedback after send DLMessageVersionExchange.\n")));
    ASSERT_TRUE(connection);
}

// The service here answers the announce with a dictionary instead of an array, so the error has no
// reply name to print, but it still shows the reply's contents, such as its ErrorCode key.
TEST_F(Sync, ReplyThatIsNoArrayHasNoName) {
    backend->addService(QString::fromLatin1(FakeSyncService::kName), [](const QString&) {
        return FakeService::fromFunction([](FakeServicePeer& p) {
            // If the device-link handshake fails, the peer stops without answering anything else.
            if (!fakedevicelink::handshake(p))
                return;
            // Reads the announce before writing the wrong reply to it.
            p.readMessage();
            CFType d = CFType::newDictionary();
            d.set(QStringLiteral("ErrorCode"), CFType::fromInt(1));
            p.writeMessage(d);
            p.readMessage();
        });
    });
    const QString error = errorOf([&] { mobiledevice_sync_start(kUdid, contacts, connection, false); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("invalid feedback after send SDMessageSyncDataClassWithDevice.\n")));
    EXPECT_TRUE(error.contains(QStringLiteral("ErrorCode")));
}

// Index 1 is the message sent after the announce; its element 2 must carry the empty-parameter
// string, and the device's scripted consent means the call does not throw.
TEST_F(Sync, ClearAllRecordsExpectsTheDevicesConsent) {
    mobiledevice_sync_start(kUdid, contacts, connection, false);
    EXPECT_NO_THROW(mobiledevice_sync_clear_all_records(*connection, contacts));
    const CFType clear = sync->received().value(1);
    EXPECT_EQ(clear.at(2).toString(), QStringLiteral("___EmptyParameterString___"));
}

}  // namespace
