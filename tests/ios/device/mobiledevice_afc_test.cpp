// The file service protocol on the wire, against the simulated file service
// and scripted peers.
#include "AfcFixture.h"
#include "ErrorText.h"
#include "ServiceConnection.h"
#include "mobiledevice_afc.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Values of the header's operation field, used to filter recorded requests and to script replies.
constexpr quint64 kOpStatus = 1, kOpData = 2, kOpMakeDir = 9, kOpFileRead = 15, kOpFileWrite = 16;

// Keeps embedded NUL bytes and drops only the literal's terminator. For example, bytes("a\0b\0c")
// is 5 bytes long.
template <size_t N>
QByteArray bytes(const char (&s)[N]) {
    return QByteArray(s, N - 1);
}

// Deterministic content that does not simply repeat every 256 bytes. i*7 cycles every 256, and
// i/251 shifts that cycle, so a chunk placed at the wrong offset compares differently. For
// example, i=1 gives 7, and i=251 gives (1757+1)&0xFF = 222.
QByteArray pattern(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

class AfcWire : public AfcFixture {
protected:
    // Opens one connection to the fake file service. Tests that script replies open a new
    // connection after scripting.
    void SetUp() override {
        AfcFixture::SetUp();
        connection = mobiledevice_start_service(kUdid, FakeAfcService::kName);
    }
    // Packet number 3 unless a test passes another.
    AfcSocket socket(qint32 number = 3) { return AfcSocket{connection, number}; }
    // Clears the recorded requests after opening, so later checks see only the requests of the
    // operation under test.
    quint64 openFile(const QString& path, quint64 mode) {
        const quint64 h = mobiledevice_afc_file_open(socket(), path, mode);
        EXPECT_NE(h, 0u);
        afc->clearRequests();
        return h;
    }
    std::shared_ptr<ServiceConnection> connection;
};

struct NumberCase {
    const char* name;
    qint32 number;
    // The eight bytes expected in the header's packet-number field.
    QByteArray wire;
};

class PacketNumber : public AfcWire, public ::testing::WithParamInterface<NumberCase> {};

// Checks the 40-byte header. After the "CFA6LPAA" magic come two lengths, both 40+7: "/Books" plus
// its NUL, with nothing after the parameters. Then come the packet number and the operation.
TEST_P(PacketNumber, HeaderCarriesTheConnectionNumber) {
    mobiledevice_afc_make_dir(socket(GetParam().number), QStringLiteral("/Books"));
    const QList<FakeAfcRequest> sent = afc->requests();
    ASSERT_EQ(sent.size(), 1);
    const QByteArray h = sent[0].header;
    EXPECT_EQ(h.left(8), QByteArray("CFA6LPAA"));
    EXPECT_EQ(h.mid(8, 8), le64(40 + 7));  // "/Books" and its NUL
    EXPECT_EQ(h.mid(16, 8), le64(40 + 7));
    EXPECT_EQ(h.mid(24, 8), GetParam().wire);
    EXPECT_EQ(h.mid(32, 8), le64(kOpMakeDir));
    EXPECT_EQ(sent[0].params, QByteArray("/Books", 7));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/Books")).isDir());
}

// 5 goes out as a little-endian 64-bit word, -2 is sign-extended to 64 bits, and 0 goes out as the
// bytes listed.
INSTANTIATE_TEST_SUITE_P(
    Afc, PacketNumber,
    ::testing::Values(NumberCase{"zero", 0, QByteArray("\xFF\xFF\xFF\xFF\0\0\0\0", 8)},
                      NumberCase{"positive", 5, QByteArray("\x05\0\0\0\0\0\0\0", 8)},
                      NumberCase{"negativeSignExtended", -2, QByteArray("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)}),
    [](const auto& i) { return std::string(i.param.name); });

// 150000 bytes are asked in three requests: 65536 + 65536 + 18928. Each read request is 56 bytes,
// a 40-byte header plus the handle and the size. A zero-length read sends nothing at all.
TEST_F(AfcWire, ReadsInChunksOfAtMost64KiB) {
    const QByteArray content = pattern(150000);
    testutil::writeFile(root() + QStringLiteral("/big.bin"), content);
    const quint64 h = openFile(QStringLiteral("/big.bin"), AfcOpenRead);
    QByteArray buffer(200000, '\0');
    EXPECT_EQ(mobiledevice_afc_file_read(socket(), h, buffer.data(), 150000), 150000u);
    EXPECT_EQ(buffer.left(150000), content);
    QList<quint64> asked;
    for (const FakeAfcRequest& r : afc->requests(kOpFileRead)) {
        EXPECT_EQ(r.entireLength, 56u);
        EXPECT_EQ(r.params.left(8), le64(h));
        asked.append(qFromLittleEndian<quint64>(r.params.constData() + 8));
    }
    EXPECT_EQ(asked, (QList<quint64>{65536, 65536, 18928}));

    afc->clearRequests();
    EXPECT_EQ(mobiledevice_afc_file_read(socket(), h, buffer.data(), 0), 0u);
    EXPECT_TRUE(afc->requests().isEmpty());
}

// The first reply fills 65536 bytes. The empty data reply ends the read there, well short of the
// 150000 bytes asked.
TEST_F(AfcWire, ReadStopsAtAnEmptyDataReply) {
    scriptReplies({{kOpData, pattern(65536)}, {kOpData, {}}});
    connection = mobiledevice_start_service(kUdid, FakeAfcService::kName);
    QByteArray buffer(150000, '\0');
    EXPECT_EQ(mobiledevice_afc_file_read(socket(), 1, buffer.data(), 150000), 65536u);
}

// 70000 bytes go out as 32768 + 32768 + 4464 bytes of data. Each packet's own length is 48 (header
// plus handle), and its entire length adds the data: 32816, 32816 and 4512.
TEST_F(AfcWire, WritesInChunksOfAtMost32KiB) {
    const QByteArray content = pattern(70000);
    const quint64 h = openFile(QStringLiteral("/out.bin"), AfcOpenWrite);
    EXPECT_EQ(mobiledevice_afc_file_write(socket(), h, content.constData(), 70000), 70000u);
    QList<quint64> entire;
    for (const FakeAfcRequest& r : afc->requests(kOpFileWrite)) {
        EXPECT_EQ(r.thisLength, 48u);
        EXPECT_EQ(r.params, le64(h));
        EXPECT_EQ(qint64(r.entireLength) - 48, r.dataLength);
        entire.append(r.entireLength);
    }
    EXPECT_EQ(entire, (QList<quint64>{32816, 32816, 4512}));
    // The handle is closed before the file is read back. A zero-length write afterwards sends
    // nothing.
    mobiledevice_afc_file_close(socket(), h);
    EXPECT_EQ(testutil::readFile(root() + QStringLiteral("/out.bin")), content);

    afc->clearRequests();
    EXPECT_EQ(mobiledevice_afc_file_write(socket(), h, content.constData(), 0), 0u);
    EXPECT_TRUE(afc->requests().isEmpty());
}

struct FaultCase {
    const char* name;
    FakeAfcDevice::ReadFault fault;
    // With an empty error, the read must return exactly 1000 bytes matching the file's start, even
    // when the device sends more.
    QString error;  // empty: the read returns what was asked, no more
};

class ReadFault : public AfcWire, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReadFault, NeverWritesPastTheCallersSpace) {
    const QByteArray content = pattern(5000);
    testutil::writeFile(root() + QStringLiteral("/f"), content);
    const quint64 h = openFile(QStringLiteral("/f"), AfcOpenRead);
    afc->setReadFault(GetParam().fault);
    // Exactly 1000 bytes: AddressSanitizer reports any byte copied past them.
    auto buffer = std::make_unique<char[]>(1000);
    quint32 n = 0;
    // errorOf yields "<no exception>" when the call does not throw.
    const QString error = errorOf([&] { n = mobiledevice_afc_file_read(socket(), h, buffer.get(), 1000); });
    if (GetParam().error.isEmpty()) {
        EXPECT_EQ(error, QStringLiteral("<no exception>"));
        EXPECT_EQ(n, 1000u);
        EXPECT_EQ(QByteArray(buffer.get(), 1000), content.left(1000));
    } else {
        EXPECT_EQ(error, GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Afc, ReadFault,
    ::testing::Values(
        FaultCase{"oversized", FakeAfcDevice::ReadFault::OversizedReply, {}},
        FaultCase{"shorterThanItsHeader", FakeAfcDevice::ReadFault::ShortReply,
                  QStringLiteral("read AFC file block data failed.")},
        FaultCase{"unknownKind", FakeAfcDevice::ReadFault::UnknownReply,
                  QStringLiteral("read AFC failed, Unknown operation code received 7, param1=42.")}),
    [](const auto& i) { return std::string(i.param.name); });

struct ReplyCase {
    const char* name;
    quint64 op;
    QByteArray payload;
    QStringList names;  // what the directory read gives
    QMap<QString, QString> info;  // what the file information gives
    QString error;
};

class Replies : public AfcWire, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, AreCutAtNulBytesOrRefused) {
    const ReplyCase& c = GetParam();
    // The same reply is scripted twice: one is consumed by the directory read, the other by the
    // file information.
    scriptReplies({{c.op, c.payload}, {c.op, c.payload}});
    connection = mobiledevice_start_service(kUdid, FakeAfcService::kName);
    QStringList names;
    QMap<QString, QString> info;
    const QString e1 = errorOf([&] { names = mobiledevice_afc_read_directory(socket(), QStringLiteral("/")); });
    const QString e2 = errorOf([&] { info = mobiledevice_afc_get_file_info(socket(), QStringLiteral("/")); });
    if (c.error.isEmpty()) {
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(info, c.info);
    } else {
        EXPECT_EQ(e1, c.error);
        EXPECT_EQ(e2, c.error);
    }
}

// A name without its NUL is dropped. Information pairs names with values, and a key left without a
// value is dropped. Status 0 means empty. A nonzero status, or one shorter than a word, and any
// unknown operation, raise an error naming param1, which is 0 when the payload is empty.
INSTANTIATE_TEST_SUITE_P(
    Afc, Replies,
    ::testing::Values(
        ReplyCase{"namesWithoutTheUnterminatedTail", kOpData, bytes("a\0b\0c"), {"a", "b"}, {{"a", "b"}}, {}},
        ReplyCase{"infoDropsAKeyWithoutValue", kOpData, bytes("st_size\0" "12\0st_ifmt\0S_IFREG\0st_mtime\0"),
                  {"st_size", "12", "st_ifmt", "S_IFREG", "st_mtime"},
                  {{"st_size", "12"}, {"st_ifmt", "S_IFREG"}}, {}},
        ReplyCase{"statusZeroIsEmpty", kOpStatus, le64(0), {}, {}, {}},
        ReplyCase{"statusShorterThanAWord", kOpStatus, QByteArray("\x08", 1), {}, {},
                  QStringLiteral("read AFC failed, received AFC_OP_STATUS, param1=8.")},
        ReplyCase{"statusCode", kOpStatus, le64(8), {}, {},
                  QStringLiteral("read AFC failed, received AFC_OP_STATUS, param1=8.")},
        ReplyCase{"operationZero", 0, le64(3), {}, {},
                  QStringLiteral("read AFC failed, Unknown operation code received 0, param1=3.")},
        ReplyCase{"operationSeven", 7, {}, {}, {},
                  QStringLiteral("read AFC failed, Unknown operation code received 7, param1=0.")}),
    [](const auto& i) { return std::string(i.param.name); });

// A zero status answering a read returns no bytes and leaves the caller's buffer untouched.
TEST_F(AfcWire, StatusZeroToAReadIsNoContent) {
    scriptReplies({{kOpStatus, le64(0)}});
    connection = mobiledevice_start_service(kUdid, FakeAfcService::kName);
    QByteArray buffer(100, 'x');
    EXPECT_EQ(mobiledevice_afc_file_read(socket(), 1, buffer.data(), 100), 0u);
    EXPECT_EQ(buffer, QByteArray(100, 'x'));
}

// Once the connection is closed, the call throws before any request is sent.
TEST_F(AfcWire, AClosedConnectionFailsWithoutSending) {
    connection->close();
    EXPECT_EQ(errorOf([&] { mobiledevice_afc_make_dir(socket(), QStringLiteral("/x")); }),
              QStringLiteral("AFC connection is not open."));
}

// Operation 14 is the open result. Without a payload the handle is 0; with an 8-byte word it is
// that word, 77.
TEST_F(AfcWire, OpenResultWithoutPayloadIsHandleZero) {
    scriptReplies({{14, {}}, {14, le64(77)}});
    connection = mobiledevice_start_service(kUdid, FakeAfcService::kName);
    EXPECT_EQ(mobiledevice_afc_file_open(socket(), QStringLiteral("/a"), AfcOpenRead), 0u);
    EXPECT_EQ(mobiledevice_afc_file_open(socket(), QStringLiteral("/a"), AfcOpenRead), 77u);
}

// The house arrest service's error text names the requested bundle identifier exactly as given.
TEST_F(AfcWire, ContainerRequestNamesTheMissingApp) {
    std::unique_ptr<ServiceConnection> c = mobiledevice_start_service(kUdid, FakeHouseArrestService::kName);
    EXPECT_EQ(errorOf([&] { mobiledevice_house_arrest_vend_container(*c, QStringLiteral("com.example.<gone>")); }),
              QStringLiteral("can not find com.example.<gone>."));
}

}  // namespace
