// The error report: field encoding, the cleaned message, and the request a
// configured server receives (a loopback server here).
#include "gui/ErrorReport.h"

#include "TestHelpers.h"
#include "gui/MessageBoxes.h"
#include "tests/gui/MessageBoxRecorder.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    const char* name;
    QString text;
    QString encoded;
};

class EncodeField : public ::testing::TestWithParam<EncodeCase> {};

// The expected values are base64 with "/" replaced by "!" and "=" replaced by "-", while "+" is
// kept, as the plusStays case shows.
TEST_P(EncodeField, IsBase64WithItsTwoSubstitutions) {
    EXPECT_EQ(encodeReportField(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Report, EncodeField,
                         ::testing::Values(EncodeCase{"empty", {}, {}}, EncodeCase{"abc", QStringLiteral("abc"), QStringLiteral("YWJj")},
                                           EncodeCase{"padding", QStringLiteral("ab"), QStringLiteral("YWI-")},
                                           EncodeCase{"plusStays", QStringLiteral("?\?>"), QStringLiteral("Pz8+")},
                                           EncodeCase{"slash", QStringLiteral("???"), QStringLiteral("Pz8!")},
                                           EncodeCase{"utf8", QStringLiteral(u"é"), QStringLiteral("w6k-")}),
                         [](const auto& i) { return std::string(i.param.name); });

// Splits the body on "&", reverses the two substitutions, base64-decodes each value and reads it
// as UTF-8, keyed by the text before "=".
QMap<QString, QString> decodeBody(const QByteArray& body) {
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray value = pair.mid(eq + 1);
        value.replace('!', '/').replace('-', '=');
        fields[QString::fromLatin1(pair.left(eq))] = QString::fromUtf8(QByteArray::fromBase64(value));
    }
    return fields;
}

struct CleanCase {
    const char* name;
    BoxText message;
    QString reported;
};

class CleanMessage : public ::testing::TestWithParam<CleanCase> {};

// Rich <br> tags in any case or spacing become CRLF, remaining angle brackets become entities, and
// "&" in plain text is left alone. Every plain line-break form becomes CRLF.
TEST_P(CleanMessage, ReportsLineBreaksAndMarkupAsText) {
    EXPECT_EQ(decodeBody(errorReportBody(GetParam().message)).value(QStringLiteral("err")), GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(
    Report, CleanMessage,
    ::testing::Values(CleanCase{"br", BoxText::rich("one<br/>two"), QStringLiteral("one\r\ntwo")},
                      CleanCase{"upperBr", BoxText::rich("one<BR>two"), QStringLiteral("one\r\ntwo")},
                      CleanCase{"spacedBr", BoxText::rich("one< br />two"), QStringLiteral("one\r\ntwo")},
                      CleanCase{"angles", BoxText::rich("a<b>c"), QStringLiteral("a&lt;b&gt;c")},
                      CleanCase{"plainAngles", QStringLiteral("a<b>c & d"), QStringLiteral("a&lt;b&gt;c & d")},
                      CleanCase{"plainLines", QStringLiteral("one\ntwo\r\nthree\rfour"),
                                QStringLiteral("one\r\ntwo\r\nthree\r\nfour")},
                      CleanCase{"plain", QStringLiteral("disk full"), QStringLiteral("disk full")}),
    [](const auto& i) { return std::string(i.param.name); });

// The body begins with the prod field and also carries a ver field, both checked against fixed
// values.
TEST(ErrorReport, BodyCarriesProductAndVersion) {
    const auto fields = decodeBody(errorReportBody(QStringLiteral("x")));
    EXPECT_EQ(fields.value(QStringLiteral("prod")), QStringLiteral("Quillobarte Vantorisk"));
    EXPECT_EQ(fields.value(QStringLiteral("ver")), QStringLiteral("3.1.17(17)"));
    EXPECT_TRUE(errorReportBody(QStringLiteral("x")).startsWith("prod="));
}

// Collects one HTTP request per connection and answers 200.
class LoopbackServer : public QObject {
public:
    // Listens on a free loopback port, and reads each accepted socket until one full request has
    // arrived.
    LoopbackServer() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                buffer += s->readAll();
                // readyRead can fire on part of a request, so nothing is stored until the header
                // end has arrived.
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer.left(end);
                qsizetype length = 0;
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // The request is stored only once the whole body has also arrived. The single
                // buffer assumes one request at a time.
                if (buffer.size() < end + 4 + length)
                    return;
                requests << buffer;
                buffer.clear();
                // After answering 200 with an empty body, the socket is closed.
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    QTcpServer server;
    QByteArray buffer;
    QList<QByteArray> requests;
};

// The report base is process-wide. Restoring it in the destructor keeps other tests' setting even
// when an assertion fails.
struct BaseGuard {
    QString saved = errorReportBase();
    ~BaseGuard() { setErrorReportBase(saved); }
};

// showErrorBox shows the box and posts the report without blocking, so the test runs the event
// loop until the server holds one request.
TEST(ErrorReport, ErrorBoxPostsTheBareMessageToTheConfiguredServer) {
    BaseGuard guard;
    LoopbackServer server;
    setErrorReportBase(server.base());
    MessageBoxRecorder boxes;
    showErrorBox(QStringLiteral("first\nsecond"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, testutil::kPatienceMs));
    const QByteArray request = server.requests[0];
    EXPECT_TRUE(request.startsWith("POST /err_report.php HTTP/1.1\r\n")) << request.left(60).toStdString();
    EXPECT_TRUE(request.toLower().contains("content-type: application/x-www-form-urlencoded"));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    // The body must be exactly errorReportBody of the message, so its err field carries the line
    // break as CRLF.
    EXPECT_EQ(body, errorReportBody(QStringLiteral("first\nsecond")));
    EXPECT_EQ(decodeBody(body).value(QStringLiteral("err")), QStringLiteral("first\r\nsecond"));
    ASSERT_EQ(boxes.shown.size(), 1);
}

struct UrlCase {
    const char* name;
    const char* url;
    bool allowed;
};

class ReportUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ReportUrl, HttpsOrThisMachineOnly) {
    EXPECT_EQ(reportUrlAllowed(QUrl(QString::fromLatin1(GetParam().url))), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Report, ReportUrl,
                         ::testing::Values(UrlCase{"https", "https://reports.example/err_report.php", true},
                                           UrlCase{"loopbackHttp", "http://127.0.0.1:8080/err_report.php", true},
                                           UrlCase{"localhostHttp", "http://localhost/err_report.php", true},
                                           UrlCase{"remoteHttp", "http://reports.example/err_report.php", false},
                                           UrlCase{"otherScheme", "ftp://reports.example/err_report.php", false},
                                           UrlCase{"noHost", "https:///err_report.php", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// With an empty base no connection is made within 100 ms, yet the error box is still shown.
TEST(ErrorReport, NothingIsSentWithoutABaseAddress) {
    BaseGuard guard;
    LoopbackServer server;
    setErrorReportBase(QString());
    MessageBoxRecorder boxes;
    showErrorBox(QStringLiteral("quiet"));
    QTest::qWait(100);
    EXPECT_FALSE(server.server.hasPendingConnections());
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(boxes.shown.size(), 1);
}

}  // namespace
