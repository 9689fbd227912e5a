// Loading, sessions, lockdown values, service starts and notifications,
// against the fake backend.
#include "DeviceEventReceiver.h"
#include "EchoPlistService.h"
#include "IOSDevice.h"
#include "IosFixture.h"
#include "ServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice_socket.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Prefix of every session failure text, followed by the failing call and its code, e.g. kTip +
// "AMDevicePair(-18)".
const QString kTip = QStringLiteral(
    "Please restart your iPhone and computer to try again. If a prompt message pops out on your iPhone, please "
    "click \"Trust\".\n\nError code: ");

// code is what mobiledevice_open_session must return, failingCall is appended to kTip on failure,
// and steps is the exact backend call log expected.
struct SessionCase {
    const char* name;
    FakeDeviceScript script;
    int code;
    QString failingCall;  // "" on success
    QStringList steps;  // up to and including the disconnect
};

// Lets a case adjust a default script inline, inside an aggregate initializer.
FakeDeviceScript scripted(std::function<void(FakeDeviceScript&)> change) {
    FakeDeviceScript s;
    change(s);
    return s;
}

class Session : public IosFixture, public ::testing::WithParamInterface<SessionCase> {};

// Whatever the outcome, no connection is left open: a session that succeeded is closed by the
// test, and a failed one must already have disconnected.
TEST_P(Session, RunsTheStepsInOrderAndDisconnectsOnFailure) {
    const SessionCase& c = GetParam();
    backend->setScript(kUdid, c.script);
    // Clearing the log leaves only this session's calls in it, so the fixture's earlier calls
    // cannot affect the comparison with steps.
    backend->clearCalls();
    QString text;
    DeviceSession session;
    EXPECT_EQ(mobiledevice_open_session(kUdid, text, session), c.code);
    EXPECT_EQ(session.isOpen(), c.code == 0);
    if (c.code == 0) {
        EXPECT_TRUE(text.isEmpty());
        mobiledevice_close_session(session);
    } else {
        EXPECT_EQ(text, kTip + c.failingCall);
    }
    EXPECT_EQ(backend->calls(kUdid), c.steps);
    EXPECT_EQ(backend->openConnections(), 0);
}

// Calls that open a session on a device that is already paired, up to and including startSession.
const QStringList kOpen{"connect", "isPaired", "validatePairing", "startSession"};

// Each failure stops the chain at the failing call and then disconnects, except a failed connect,
// which has nothing to disconnect; pair is called only when isPaired reports the device unpaired,
// and comes before validatePairing.
INSTANTIATE_TEST_SUITE_P(
    Steps, Session,
    ::testing::Values(
        SessionCase{"pairedDeviceIsNotPairedAgain", {}, 0, "", kOpen + QStringList{"stopSession", "disconnect"}},
        SessionCase{"unpairedDevicePairsOnce", scripted([](auto& s) { s.paired = false; }), 0, "",
                    {"connect", "isPaired", "pair", "validatePairing", "startSession", "stopSession", "disconnect"}},
        SessionCase{"pairingRefused", scripted([](auto& s) { s.paired = false; s.pairResult = -18; }), -18,
                    "AMDevicePair(-18)", {"connect", "isPaired", "pair", "disconnect"}},
        SessionCase{"validationFails", scripted([](auto& s) { s.validateResult = -4; }), -4,
                    "AMDeviceValidatePairing(-4)", {"connect", "isPaired", "validatePairing", "disconnect"}},
        SessionCase{"sessionRefused", scripted([](auto& s) { s.startSessionResult = -17; }), -17,
                    "AMDeviceStartSession(-17)", kOpen + QStringList{"disconnect"}},
        SessionCase{"connectFails", scripted([](auto& s) { s.connectResult = -8; }), -8, "AMDeviceConnect(-8)",
                    {"connect"}}),
    [](const auto& i) { return std::string(i.param.name); });

using Values = IosFixture;

// Returns one entry per key, in the order given, with an empty value for a key the device lacks,
// all read during a single connect that ends with a disconnect.
TEST_F(Values, CopiesOneEntryPerKeyInOneSession) {
    backend->clearCalls();
    const QList<CFType> v = mobiledevice_copy_values(
        kUdid, {QStringLiteral("DeviceName"), QStringLiteral("NoSuchKey"), QStringLiteral("ProductType")}, QString());
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].toString(), QStringLiteral("Ann's iPhone"));
    EXPECT_TRUE(v[1].isEmpty());
    EXPECT_EQ(v[2].toString(), QStringLiteral("iPhone6,1"));
    EXPECT_EQ(backend->calls(kUdid).count(QStringLiteral("connect")), 1);
    EXPECT_EQ(backend->calls(kUdid).last(), QStringLiteral("disconnect"));
}

// An empty key with a domain reads the whole domain as one dictionary; the log entry "copyValue
// com.apple.mobile.backup|" shows the domain, then the empty key.
TEST_F(Values, EmptyKeyReadsTheWholeDomain) {
    const QList<CFType> v = mobiledevice_copy_values(kUdid, {QString()}, QStringLiteral("com.apple.mobile.backup"));
    ASSERT_EQ(v.size(), 1);
    ASSERT_TRUE(v[0].isDictionary());
    EXPECT_TRUE(v[0].value(QStringLiteral("CloudBackupEnabled")).toBool(false));
    EXPECT_FALSE(v[0].value(QStringLiteral("WillEncrypt")).toBool(true));
    EXPECT_TRUE(backend->calls(kUdid).contains(QStringLiteral("copyValue com.apple.mobile.backup|")));
}

// A session failure inside copy_values throws a runtime_error with the same text open_session
// would return; fromLockdown and set_value throw in the same way.
TEST_F(Values, SessionFailureThrowsTheSessionText) {
    backend->setScript(kUdid, scripted([](auto& s) { s.paired = false; s.pairResult = -19; }));
    try {
        mobiledevice_copy_values(kUdid, {QStringLiteral("DeviceName")}, QString());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), kTip + QStringLiteral("AMDevicePair(-19)"));
    }
    EXPECT_THROW(IOSDevice::fromLockdown(kUdid), std::runtime_error);
    EXPECT_THROW(mobiledevice_set_value(kUdid, QStringLiteral("d"), QStringLiteral("k"), CFType::fromInt(1)),
                 std::runtime_error);
}

// Returns the backend's code unchanged, and even when the store fails (-14 here) the device is
// still disconnected as the last call.
TEST_F(Values, SetValueStoresAndReportsTheCode) {
    CFType value = CFType::newDictionary();
    value.set(QStringLiteral("DisableTethered"), CFType::fromBool(false));
    EXPECT_EQ(mobiledevice_set_value(kUdid, QStringLiteral("com.apple.mobile.tethered_sync"),
                                     QStringLiteral("Contacts"), value),
              0);
    const CFType stored = backend->domain(kUdid, QStringLiteral("com.apple.mobile.tethered_sync"));
    EXPECT_TRUE(stored.value(QStringLiteral("Contacts")).value(QStringLiteral("DisableTethered")).isBoolean());

    backend->setScript(kUdid, scripted([](auto& s) { s.setValueResult = -14; }));
    backend->clearCalls();
    EXPECT_EQ(mobiledevice_set_value(kUdid, QStringLiteral("com.apple.mobile.tethered_sync"),
                                     QStringLiteral("Notes"), value),
              -14);
    EXPECT_EQ(backend->calls(kUdid).last(), QStringLiteral("disconnect"));
}

// The record is filled from one read per lockdown key, in lockdownKeys order, each with an empty
// domain, as the filtered call log shows; a key the device lacks leaves its field empty.
TEST_F(Values, ArrivingDeviceFillsTheRecord) {
    const IOSDevice d = IOSDevice::fromLockdown(kUdid);
    EXPECT_EQ(d.device, kUdid);
    EXPECT_TRUE(d.isConnected());
    EXPECT_EQ(d.uniqueDeviceId, kUdid);
    EXPECT_EQ(d.deviceName, QStringLiteral("Ann's iPhone"));
    EXPECT_EQ(d.productVersion, QStringLiteral("7.0.4"));
    EXPECT_EQ(d.productType, QStringLiteral("iPhone6,1"));
    EXPECT_EQ(d.imei, QStringLiteral("35"));
    EXPECT_EQ(d.serialNumber, QStringLiteral("F17KX"));
    EXPECT_TRUE(d.mobileCountryCode.isEmpty());  // the device gave none
    EXPECT_TRUE(d.offlineFolder.isEmpty());
    QStringList reads;
    for (const QString& key : IOSDevice::lockdownKeys())
        reads << QStringLiteral("copyValue |") + key;
    EXPECT_EQ(backend->calls(kUdid).filter(QStringLiteral("copyValue")), reads);
}

using Services = IosFixture;

// The session used to start the service is already closed when the call returns, yet the service
// connection still works.
TEST_F(Services, StartedServiceOutlivesItsSessionAndEchoes) {
    backend->addService<EchoPlistService>(QString::fromLatin1(EchoPlistService::kName));
    std::unique_ptr<ServiceConnection> c = mobiledevice_start_service(kUdid, EchoPlistService::kName);
    ASSERT_TRUE(c);
    EXPECT_EQ(backend->openConnections(), 0);  // the session is closed, the service stays
    EXPECT_EQ(c->serviceName(), QString::fromLatin1(EchoPlistService::kName));  // for the log
    CFType msg = CFType::newArray();
    msg.append(CFType::fromString(QStringLiteral("DLMessagePing"))).append(CFType::fromInt(7));
    // The same message is sent once in XML form and once in binary form, and each time the echo
    // comes back with the same name and number.
    for (const bool binary : {false, true}) {
        mobiledevice_sendmsg(*c, msg, binary, kDeviceMessageTimeoutMs);
        const CFType reply = mobiledevice_recmsg(*c, msg, kDeviceMessageTimeoutMs);
        EXPECT_EQ(reply.at(0).toString(), QStringLiteral("DLMessagePing"));
        EXPECT_EQ(reply.at(1).toInt(), 7);
    }
    mobiledevice_close_socket(*c);
    EXPECT_FALSE(c->isOpen());
}

// A failed start of com.apple.afc throws with the text shown for that service and code, and it
// still stops the session and disconnects, leaving no connection open.
TEST_F(Services, FailedStartClosesTheSessionAndThrows) {
    FakeDeviceScript s;
    s.serviceResults.insert(QStringLiteral("com.apple.afc"), -28);
    backend->setScript(kUdid, s);
    backend->clearCalls();
    try {
        mobiledevice_start_service(kUdid, "com.apple.afc");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Please turn off Wifi Sync on iTunes to try again.\nTo do this:  Launch iTunes "
                                 "-> Connect your device -> Go Summary -> Options -> Uncheck Sync with "
                                 "this device over Wi-Fi.\n\nError code: AMDeviceStartService(com.apple.afc)=-28"));
    }
    // Skips the four session-opening calls, so only the calls after the failed start are compared.
    EXPECT_EQ(backend->calls(kUdid).mid(4),
              (QStringList{"startService com.apple.afc", "stopSession", "disconnect"}));
    EXPECT_EQ(backend->openConnections(), 0);
    // An unknown service name throws as well.
    EXPECT_THROW(mobiledevice_start_service(kUdid, "com.apple.unknown"), std::runtime_error);
}

using Notifications = IosFixture;

// Arrival is recorded as "+" plus the udid and departure as "-" plus the udid, both delivered on
// the GUI thread; the count check covers the case where both events had already come in during the
// first wait.
TEST_F(Notifications, ArrivalAndDepartureReachTheSlotsOnTheGuiThread) {
    DeviceEventReceiver r;
    QSignalSpy spy(&r, &DeviceEventReceiver::got);
    r.subscribe();  // the attached device arrives at once
    ASSERT_TRUE(spy.wait(testutil::kPatienceMs));
    backend->detach(kUdid);
    ASSERT_TRUE(spy.count() >= 2 || spy.wait(testutil::kPatienceMs));
    EXPECT_EQ(r.events, (QStringList{"+" + kUdid, "-" + kUdid}));
    EXPECT_FALSE(r.offGuiThread);
}

// A receiver deleted while its arrival is still queued must get nothing, and so must one whose
// queued events were dropped by mobiledevice_unsubscribe before they were processed.
TEST_F(Notifications, NothingReachesAReceiverThatIsGoneOrUnsubscribed) {
    auto* doomed = new DeviceEventReceiver;
    doomed->subscribe();
    ASSERT_TRUE(backend->waitForEvents());
    delete doomed;  // its arrival is still queued
    QCoreApplication::processEvents();

    DeviceEventReceiver r;
    r.subscribe();
    ASSERT_TRUE(backend->waitForEvents());
    mobiledevice_unsubscribe();  // drops the queued arrival
    backend->detach(kUdid);
    ASSERT_TRUE(backend->waitForEvents());
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.events.isEmpty());
}

// Whether loading succeeds depends on the backend's service answers: on failure the message is
// overwritten and subscribing throws, on success the message is left untouched, and installing a
// null backend reports the libraries unloaded again.
TEST(Loader, WithoutUsbmuxdSupportIsOffAndSubscribingThrows) {
    auto backend = std::make_shared<FakeDeviceBackend>();
    backend->setServiceAnswers(false);
    mobiledevice_install_backend(backend);
    QString message = QStringLiteral("untouched");
    EXPECT_FALSE(mobiledevice_load_libraries(message));
    EXPECT_EQ(message, QStringLiteral("Failed to load (Mobile Device) framework."));
    EXPECT_FALSE(mobiledevice_libraries_loaded());
    QObject receiver;
    EXPECT_THROW(mobiledevice_subscribe(&receiver, {}, {}), std::runtime_error);

    backend->setServiceAnswers(true);
    message = QStringLiteral("untouched");
    EXPECT_TRUE(mobiledevice_load_libraries(message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
    EXPECT_TRUE(mobiledevice_libraries_loaded());
    mobiledevice_install_backend(nullptr);
    EXPECT_FALSE(mobiledevice_libraries_loaded());
}

// Without a web base the text names usbmuxd and libimobiledevice and contains no link; with one,
// it is the same text followed by a HERE link whose href has its ampersands escaped as &amp;.
TEST(Loader, MissingSupportTextLinksHelpOnlyWithAWebBase) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/en.qm")));
    QCoreApplication::installTranslator(&translator);
    const QString plain = mobiledevice_missing_support_text(QString());
    const QString linked = mobiledevice_missing_support_text(QStringLiteral("https://example.test/help?a=1&b=2"));
    // The translator is removed before the checks run, so it is not left installed for the tests
    // that follow.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(plain.contains(QStringLiteral("usbmuxd")));
    EXPECT_TRUE(plain.contains(QStringLiteral("libimobiledevice")));
    EXPECT_FALSE(plain.contains(QStringLiteral("<a")));
    EXPECT_TRUE(linked.startsWith(plain));
    EXPECT_TRUE(linked.contains(QStringLiteral("<a href=\"https://example.test/help?a=1&amp;b=2\">HERE</a>")));
}

}  // namespace

