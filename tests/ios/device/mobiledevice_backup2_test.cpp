// The backup service client against the simulated backup service.
#include "ErrorText.h"
#include "FakeBackup2Service.h"
#include "FakeDeviceLink.h"
#include "IosFixture.h"
#include "ServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice_backup2.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Backup2 : public IosFixture {
protected:
    void SetUp() override {
        IosFixture::SetUp();
        // A new shared device for each test lets the test set its fields before start(). The
        // service that start() creates sees the same object.
        device = std::make_shared<FakeBackup2Device>();
    }
    // Must be called after the device fields are set. The factory shares the device pointer, and
    // mobiledevice_backup2_start fills connection, which later calls use.
    void start() {
        auto d = device;
        backend->addService(QString::fromLatin1(FakeBackup2Service::kName),
                            [d](const QString&) { return std::make_unique<FakeBackup2Service>(d); });
        mobiledevice_backup2_start(kUdid, connection);
    }
    // The request dictionaries the device received, once it has count of them.
    QList<CFType> requests(int count) {
        QList<CFType> got;
        // The device receives messages on the service thread, so this polls until at least count
        // have arrived.
        testutil::waitUntil([&] { return (got = device->received()).size() >= count; });
        QList<CFType> out;
        // Each received message is a DeviceLink array whose item 1 is the request dictionary. Only
        // that dictionary is kept.
        for (const CFType& m : got)
            out.append(m.at(1));
        return out;
    }
    std::shared_ptr<FakeBackup2Device> device;
    std::unique_ptr<ServiceConnection> connection;
};

// errorCode is the error code the device puts in its Hello reply, and chosen is the version the
// exchange is expected to return when error is empty.
struct HelloCase {
    const char* name;
    int errorCode;
    double version;  // negative: none sent
    QString error;
    double chosen;
};

class Hello : public Backup2, public ::testing::WithParamInterface<HelloCase> {};

TEST_P(Hello, VersionExchangeByErrorCode) {
    const HelloCase& c = GetParam();
    device->helloError = c.errorCode;
    device->protocolVersion = c.version;
    start();
    // Starts at -1 so that an exchange that never assigns a value cannot pass as 0.0.
    double chosen = -1;
    EXPECT_EQ(errorOf([&] { chosen = mobiledevice_backup2_version_exchange(*connection, {2.0, 2.1}); }),
              c.error.isEmpty() ? QStringLiteral("<no exception>") : c.error);
    if (c.error.isEmpty())
        EXPECT_EQ(chosen, c.chosen);
    // The Hello request has exactly two keys, and its version array carries both offered versions
    // in order (2.0, then 2.1). The device flags the first message it received as binary.
    const CFType hello = requests(1).value(0);
    EXPECT_EQ(hello.dictionaryCount(), 2);
    EXPECT_EQ(hello.value(QStringLiteral("MessageName")).toString(), QStringLiteral("Hello"));
    const CFType versions = hello.value(QStringLiteral("SupportedProtocolVersions"));
    ASSERT_EQ(versions.arrayCount(), 2);
    EXPECT_EQ(versions.at(1).toDouble(), 2.1);
    EXPECT_EQ(device->binary().value(0), true);
}

// Error 0 with version 2.1 yields 2.1. Error 0 with no version yields 0.0. Error 1 is the
// no-common-version failure. Any other code, here 2, is the not-OK failure.
INSTANTIATE_TEST_SUITE_P(
    Backup2, Hello,
    ::testing::Values(
        HelloCase{"agreed", 0, 2.1, {}, 2.1}, HelloCase{"noVersionNamed", 0, -1, {}, 0.0},
        HelloCase{"noCommonVersion", 1, 2.1, "mobiledevice_backup2_version_exchange: MOBILEBACKUP2_E_NO_COMMON_VERSION", 0},
        HelloCase{"otherError", 2, 2.1, "mobiledevice_backup2_version_exchange: MOBILEBACKUP2_E_REPLY_NOT_OK", 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Backup2, ResponseNameIsCompared) {
    // The device answers with a lowercase "response". The name check is case-sensitive, so the
    // exchange fails, and the error quotes the reply.
    device->responseName = QStringLiteral("response");
    start();
    const QString error = errorOf([&] { mobiledevice_backup2_version_exchange(*connection, {2.0}); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Did not receive a message(\"Message Name\" is \"Response\").\n{")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("\"MessageName\": \"response\""))) << error.toStdString();
}

TEST_F(Backup2, RequestsCarryTheirKeys) {
    // A cloud error of 0 lets set_cloud_backup succeed. A nonzero value is thrown as its code.
    device->cloudError = 0;
    start();
    mobiledevice_backup2_set_cloud_backup(*connection, kUdid, true);
    mobiledevice_backup2_request_backup(*connection, kUdid, true);
    mobiledevice_backup2_request_backup(*connection, kUdid, false);
    CFType options = CFType::newDictionary();
    options.set(QStringLiteral("Password"), CFType::fromString(QStringLiteral("pw")));
    mobiledevice_backup2_send_request(*connection, QStringLiteral("Unback"), kUdid, QString(), options);
    // EnableCloudBackup carries CloudBackupState both at the top level and inside Options.
    // request_backup(true) puts ForceFullBackup in Options, while false leaves Options empty. The
    // generic request with an empty source has no SourceIdentifier, and its options appear at the
    // request's top level.
    const QList<CFType> r = requests(4);
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].value(QStringLiteral("MessageName")).toString(), QStringLiteral("EnableCloudBackup"));
    EXPECT_EQ(r[0].value(QStringLiteral("TargetIdentifier")).toString(), kUdid);
    EXPECT_EQ(r[0].value(QStringLiteral("SourceIdentifier")).toString(), kUdid);
    EXPECT_TRUE(r[0].value(QStringLiteral("CloudBackupState")).toBool());
    EXPECT_TRUE(r[0].value(QStringLiteral("Options")).value(QStringLiteral("CloudBackupState")).toBool());
    EXPECT_TRUE(r[1].value(QStringLiteral("Options")).value(QStringLiteral("ForceFullBackup")).toBool());
    EXPECT_EQ(r[1].value(QStringLiteral("MessageName")).toString(), QStringLiteral("Backup"));
    EXPECT_TRUE(r[2].value(QStringLiteral("Options")).isEmpty());
    EXPECT_TRUE(r[3].value(QStringLiteral("SourceIdentifier")).isEmpty());
    EXPECT_EQ(r[3].value(QStringLiteral("Password")).toString(), QStringLiteral("pw"));
}

TEST_F(Backup2, RefusedCloudSettingThrowsItsCode) {
    device->cloudError = 17;
    start();
    EXPECT_EQ(errorOf([&] { mobiledevice_backup2_set_cloud_backup(*connection, kUdid, false); }),
              QStringLiteral("Set EnableCloudBackup error code: 17"));
}

TEST_F(Backup2, StatusResponseUsesTheEmptyParameterString) {
    start();
    // The empty parameter string is sent as the placeholder in both items 2 and 3 of the four-item
    // status array. The message is flagged binary.
    const CFType sent = mobiledevice_backup2_send_status_response(*connection, -13, QString());
    EXPECT_EQ(sent.arrayCount(), 4);
    // The lambda is invoked at once to wait, on the service thread's schedule, until the device
    // holds the one status message.
    const QList<CFType> got = [&] {
        QList<CFType> g;
        testutil::waitUntil([&] { return !(g = device->received()).isEmpty(); });
        return g;
    }();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].at(0).toString(), QStringLiteral("DLMessageStatusResponse"));
    EXPECT_EQ(got[0].at(1).toInt(), -13);
    EXPECT_EQ(got[0].at(2).toString(), QStringLiteral("___EmptyParameterString___"));
    EXPECT_EQ(got[0].at(3).toString(), QStringLiteral("___EmptyParameterString___"));
    EXPECT_TRUE(device->binary().value(0));
}

}  // namespace
