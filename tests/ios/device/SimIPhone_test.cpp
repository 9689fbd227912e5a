// The simulated iPhone through the real backend, and its sample files read by
// the sqlite3 shell.
#include "DeviceEventReceiver.h"
#include "IOSDevice.h"
#include "ImobiledeviceBackend.h"
#include "tools/ios/SimIPhone.h"
#include "tools/ios/SimIPhoneSample.h"
#include "TestHelpers.h"
#include "mobiledevice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The sample device's identifier. Every test uses it both as the name of the device's folder under
// the state directory and as the identifier expected in events and lockdown replies.
const QString kUdid = QString::fromLatin1(simiphonesample::kUdid);

// Each test gets a fresh temporary state folder holding the sample device's files, plus a
// SimIPhone listening on its own socket. The real backend is pointed at that socket through
// USBMUXD_SOCKET_ADDRESS.
class SimIPhoneTest : public ::testing::Test {
protected:
    // Order matters here. The sample files are written before SimIPhone is built over the state
    // folder. The socket variable is set before the backend is installed and its libraries loaded,
    // so the backend reaches the simulation rather than the system socket.
    void SetUp() override {
        ASSERT_TRUE(state.isValid());
        device = QDir(state.filePath("devices/" + kUdid));
        simiphonesample::write(device);
        phone = std::make_unique<SimIPhone>(state.path(), kUdid);
        ASSERT_TRUE(phone->isListening());
        // Kept so TearDown can restore it. A null value means the variable was unset, and TearDown
        // removes it again instead of setting it to an empty value.
        previous = qgetenv("USBMUXD_SOCKET_ADDRESS");
        qputenv("USBMUXD_SOCKET_ADDRESS", phone->socketAddress());
        mobiledevice_install_backend(std::make_shared<ImobiledeviceBackend>());
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message)) << message.toStdString();
    }
    // Undoes SetUp in reverse: the subscription and the backend go before the phone they talk to
    // is destroyed, and the environment is left as it was found.
    void TearDown() override {
        mobiledevice_unsubscribe();
        mobiledevice_install_backend(nullptr);
        phone.reset();
        if (previous.isNull())
            qunsetenv("USBMUXD_SOCKET_ADDRESS");
        else
            qputenv("USBMUXD_SOCKET_ADDRESS", previous);
    }
    // Runs the event loop in 200 ms waits until the receiver's whole event list equals the
    // expected one, or until testutil::kPatienceMs passes. An extra or out-of-order event
    // therefore fails the wait.
    bool waitFor(DeviceEventReceiver& r, QSignalSpy& spy, const QStringList& events) {
        for (QDeadlineTimer t(testutil::kPatienceMs); r.events != events && !t.hasExpired();)
            spy.wait(200);
        return r.events == events;
    }

    QTemporaryDir state;
    QDir device;
    std::unique_ptr<SimIPhone> phone;
    QByteArray previous;
};

TEST_F(SimIPhoneTest, AnswersAsAnIPhoneOnIos84AndRestartsAfterARestore) {
    DeviceEventReceiver r;
    QSignalSpy spy(&r, &DeviceEventReceiver::got);
    r.subscribe();
    ASSERT_TRUE(waitFor(r, spy, {"+" + kUdid})) << r.events.join(u' ').toStdString();

    const IOSDevice d = IOSDevice::fromLockdown(kUdid);
    EXPECT_EQ(d.uniqueDeviceId, kUdid);
    EXPECT_EQ(d.deviceName, QStringLiteral("Sim iPhone"));
    EXPECT_EQ(d.productVersion, QStringLiteral("8.4"));
    EXPECT_EQ(d.mobileCountryCode, QStringLiteral("310"));
    // The first element of the reply holds the domain's dictionary. toBool(true) defaults to true,
    // so a missing key fails the check instead of passing as false.
    const CFType backup = mobiledevice_copy_values(kUdid, {QString()}, QStringLiteral("com.apple.mobile.backup")).value(0);
    EXPECT_FALSE(backup.value(QStringLiteral("WillEncrypt")).toBool(true));
    EXPECT_FALSE(backup.value(QStringLiteral("CloudBackupEnabled")).toBool(true));
    const CFType disk = mobiledevice_copy_values(kUdid, {QString()}, QStringLiteral("com.apple.disk_usage")).value(0);
    EXPECT_EQ(disk.value(QStringLiteral("AmountDataAvailable")).toLongLong(), SimIPhone::kDiskAvailable);

    // Lines about other devices are not its restarts; each of its own is one.
    EXPECT_EQ(phone->checkRestarts(), 0);
    // restarts.txt lies in the state root, not the device folder. The first line names another
    // device and must not count, so exactly one restart is expected. The following call returns 0
    // because lines already counted are not counted again.
    QFile restarts(state.filePath("restarts.txt"));
    ASSERT_TRUE(restarts.open(QIODevice::Append));
    restarts.write("0000000000000000000000000000000000000000\n" + kUdid.toUtf8() + "\n");
    restarts.close();
    EXPECT_EQ(phone->checkRestarts(), 1);
    EXPECT_EQ(phone->checkRestarts(), 0);
    // The counted restart reaches the subscriber as a removal followed by a new arrival of the
    // same device.
    EXPECT_TRUE(waitFor(r, spy, {"+" + kUdid, "-" + kUdid, "+" + kUdid})) << r.events.join(u' ').toStdString();
}

TEST_F(SimIPhoneTest, SampleFilesOpenInTheSqliteShell) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    // Runs one statement read-only and without prompts. The output is trimmed so that a single
    // value compares directly. Multi-row results come one row per line, which is why the expected
    // chat list is joined with newlines.
    const auto run = [&](const QString& file, const QString& sql) {
        QProcess p;
        p.start(shell, {QStringLiteral("-batch"), QStringLiteral("-readonly"), device.filePath(file), sql});
        EXPECT_TRUE(p.waitForFinished(testutil::kPatienceMs));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString sms = QStringLiteral("HomeDomain/Library/SMS/sms.db");
    EXPECT_EQ(run(sms, "pragma integrity_check"), "ok");
    EXPECT_EQ(run(sms, "select count(*) from message"), QString::number(simiphonesample::kMessages));
    EXPECT_EQ(run(sms, "select chat_identifier from chat order by chat_identifier"),
              QStringList({simiphonesample::kSharedNumber, simiphonesample::kPictureNumber, simiphonesample::kOwnNumber})
                  .join(u'\n'));
    // The picture lies where its attachment row says, below MediaDomain.
    const QString picture = run(sms, "select filename from attachment");
    // The stored name starts with "~/". mid(2) drops those two characters, and the rest is
    // resolved below MediaDomain. The file must begin with the JPEG start-of-image bytes.
    ASSERT_TRUE(picture.startsWith("~/Library/SMS/Attachments/")) << picture.toStdString();
    EXPECT_TRUE(testutil::readFile(device.filePath("MediaDomain/" + picture.mid(2))).startsWith("\xff\xd8"));
    const QString calls = QStringLiteral("HomeDomain/Library/CallHistoryDB/CallHistory.storedata");
    EXPECT_EQ(run(calls, "pragma integrity_check"), "ok");
    EXPECT_EQ(run(calls, "select count(*) from ZCALLRECORD"), QString::number(simiphonesample::kCalls));
    // Z_MAX for CallRecord must equal the row count, so the key table agrees with the records.
    EXPECT_EQ(run(calls, "select Z_MAX from Z_PRIMARYKEY where Z_NAME = 'CallRecord'"),
              QString::number(simiphonesample::kCalls));
}

}  // namespace
