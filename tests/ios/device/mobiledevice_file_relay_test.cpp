// The file relay request and the archive that follows it.
#include "FakeFileRelayService.h"
#include "IosFixture.h"
#include "ServiceConnection.h"
#include "TestHelpers.h"
#include "mobiledevice_file_relay.h"
#include "mobiledevice_socket.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// path -> content of every file in a (compressed) archive, read by libarchive.
QMap<QString, QByteArray> unpack(const QByteArray& bytes) {
    QMap<QString, QByteArray> out;
    // The deleter frees the reader on every path out, including after a failed EXPECT.
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_read_new(), archive_read_free);
    // Enabling every filter and format lets the test read whatever compression the service writes.
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    EXPECT_EQ(archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())), ARCHIVE_OK);
    for (archive_entry* e; archive_read_next_header(a.get(), &e) == ARCHIVE_OK;) {
        // Reads each entry into a zero-filled buffer of the size its header declares.
        QByteArray content(qsizetype(archive_entry_size(e)), '\0');
        archive_read_data(a.get(), content.data(), size_t(content.size()));
        out.insert(QString::fromUtf8(archive_entry_pathname(e)), content);
    }
    return out;
}

class FileRelay : public IosFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        IosFixture::SetUp();
        // The device is shared with the service factory, so the status and files a test sets
        // before starting the relay are the ones served.
        relay = std::make_shared<FakeFileRelayDevice>();
        auto device = relay;
        backend->addService(QString::fromLatin1(FakeFileRelayService::kName),
                            [device](const QString&) { return std::make_unique<FakeFileRelayService>(device); });
    }
    std::shared_ptr<FakeFileRelayDevice> relay;
};

// Runs once for each spelling of "Acknowledged", so the status check ignores case.
TEST_P(FileRelay, AcknowledgedInAnyCaseThenTheArchiveToTheEnd) {
    relay->status = QString::fromLatin1(GetParam());
    // 1,500,000 bytes is almost three 524,288-byte receive blocks, so the archive spans several
    // recv calls. The varying bytes make any misplaced block fail the comparison.
    QByteArray big(1'500'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) >> 3);
    relay->files = {{"var/mobile/Library/SMS/sms.db", big},
                    {"var/mobile/Library/AddressBook/AddressBook.sqlitedb", "contacts"}};
    std::unique_ptr<ServiceConnection> c = mobiledevice_file_relay_start(kUdid);
    mobiledevice_file_relay_request(*c, {QStringLiteral("UserDatabases"), QStringLiteral("Photos")});
    // The device records the requested sources in the order they were given.
    EXPECT_EQ(relay->sources(), (QStringList{"UserDatabases", "Photos"}));

    QByteArray archive, block(524288, '\0');
    // Reads until recv returns 0 or less, which is when the device ends the stream. left(n) keeps
    // only the bytes that call delivered.
    for (qint64 n; (n = mobiledevice_recv(*c, block.data(), block.size(), kDeviceMessageTimeoutMs)) > 0;)
        archive += block.left(n);
    c->close();
    const QMap<QString, QByteArray> files = unpack(archive);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.value(QStringLiteral("var/mobile/Library/SMS/sms.db")), big);
    EXPECT_EQ(files.value(QStringLiteral("var/mobile/Library/AddressBook/AddressBook.sqlitedb")), "contacts");
}

INSTANTIATE_TEST_SUITE_P(Relay, FileRelay, ::testing::Values("Acknowledged", "ACKNOWLEDGED", "acknowledged"));

TEST_F(FileRelay, RefusalCarriesTheReplysTopLevel) {
    // A status that is not an acknowledgement makes the request throw. The message quotes the
    // reply's top level, and the connection stays open for the caller to close.
    relay->status = QStringLiteral("<Busy>");
    std::unique_ptr<ServiceConnection> c = mobiledevice_file_relay_start(kUdid);
    try {
        mobiledevice_file_relay_request(*c, {QStringLiteral("UserDatabases")});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_EQ(text, QStringLiteral("invalid feedback.\n{\"Status\": \"<Busy>\"}"));
    }
    EXPECT_TRUE(c->isOpen());
}

}  // namespace
