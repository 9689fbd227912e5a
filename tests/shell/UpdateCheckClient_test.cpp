#include "shell/UpdateCheckClient.h"

#include "BuildConfig.h"
#include "LoopbackHttpServer.h"
#include "TestHelpers.h"
#include "shell/WebLinks.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kNow = 1700000000;

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(UpdateCheckClient::timeFilePath());
        setWebBase(server.base());
        client.setClock([] { return kNow; });
    }
    void TearDown() override {
        setWebBase(QString());
        QFile::remove(UpdateCheckClient::timeFilePath());
    }
    void writeTimeFile(const QByteArray& bytes) { testutil::writeFile(UpdateCheckClient::timeFilePath(), bytes); }

    LoopbackHttpServer server;
    UpdateCheckClient client;
};

struct TimeCase {
    const char* name;
    QByteArray file;  // empty: no file
    bool requested;
};

class UpdateCheckDue : public UpdateCheck, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(UpdateCheckDue, OneDayRule) {
    const TimeCase& c = GetParam();
    if (!c.file.isNull())
        writeTimeFile(c.file);
    QSignalSpy answered(&client, &UpdateCheckClient::answered);
    EXPECT_EQ(client.startDailyCheck(), c.requested);
    if (c.requested) {
        ASSERT_TRUE(answered.wait(testutil::kPatienceMs));
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests[0],
                  QByteArray("GET /sms_check_update.php?pid=") + buildconfig::productId + "&ver=17&q=1 HTTP/1.1");
    } else {
        EXPECT_FALSE(answered.wait(200));
        EXPECT_TRUE(server.requests.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    TimeFile, UpdateCheckDue,
    ::testing::Values(TimeCase{"noFile", QByteArray(), true},
                      TimeCase{"exactlyOneDayOld", QByteArray::number(kNow - 86400), false},
                      TimeCase{"oneSecondOverADay", QByteArray::number(kNow - 86401), true},
                      TimeCase{"justNow", QByteArray::number(kNow), false},
                      TimeCase{"future", QByteArray::number(kNow + 10), true},
                      TimeCase{"zero", "0", true}, TimeCase{"notANumber", "yesterday", true},
                      TimeCase{"smallestInt64", "-9223372036854775808", true},
                      TimeCase{"cutAtNul", QByteArray::number(kNow - 5) + QByteArray("\0garbage", 8), false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(UpdateCheck, AnErrorAnswerRewritesTheFileSoTheNextStartWaitsADay) {
    writeTimeFile(QByteArray::number(kNow - 90000));
    server.status = 404;
    server.body = "not found";
    QSignalSpy answered(&client, &UpdateCheckClient::answered);
    ASSERT_TRUE(client.startDailyCheck());
    ASSERT_TRUE(answered.wait(testutil::kPatienceMs));
    EXPECT_EQ(answered[0][0].toInt(), 404);
    EXPECT_EQ(testutil::readFile(UpdateCheckClient::timeFilePath()), QByteArray::number(kNow));
    EXPECT_FALSE(client.startDailyCheck());
}

TEST_F(UpdateCheck, NoAnswerLeavesTheFileAlone) {
    setWebBase(QStringLiteral("http://127.0.0.1:1"));  // nothing listens there
    QSignalSpy answered(&client, &UpdateCheckClient::answered);
    ASSERT_TRUE(client.startDailyCheck());
    EXPECT_FALSE(answered.wait(1000));
    EXPECT_FALSE(QFile::exists(UpdateCheckClient::timeFilePath()));
}

TEST_F(UpdateCheck, NoServerConfiguredSendsNothing) {
    setWebBase(QString());
    EXPECT_FALSE(client.startDailyCheck());
    EXPECT_TRUE(server.requests.isEmpty());
}

struct AnswerCase {
    const char* name;
    int status;
    QByteArray body;
    QString accepted;
};

class UpdateAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(UpdateAnswer, OnlyHttpsOnTheConfiguredHost) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(UpdateCheckClient::downloadAddress(c.status, c.body, QStringLiteral("http://127.0.0.1:8080")), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateAnswer,
    ::testing::Values(
        AnswerCase{"https", 200, "https://127.0.0.1/v3.exe", QStringLiteral("https://127.0.0.1/v3.exe")},
        AnswerCase{"upperCaseScheme", 200, "HTTPS://127.0.0.1/v3.exe", QStringLiteral("HTTPS://127.0.0.1/v3.exe")},
        AnswerCase{"trailingLineEnd", 200, "https://127.0.0.1/v3.exe\r\n", QStringLiteral("https://127.0.0.1/v3.exe")},
        AnswerCase{"cutAtNul", 200, QByteArray("https://127.0.0.1/a\0https://evil/", 33), QStringLiteral("https://127.0.0.1/a")},
        AnswerCase{"plainHttp", 200, "http://127.0.0.1/v3.exe", QString()},
        AnswerCase{"leadingSpace", 200, " https://127.0.0.1/v3.exe", QString()},
        AnswerCase{"otherHost", 200, "https://downloads.example/v3.exe", QString()},
        AnswerCase{"hostAsUserInfo", 200, "https://127.0.0.1@evil.example/v3.exe", QString()},
        AnswerCase{"fileScheme", 200, "file:///etc/passwd", QString()},
        AnswerCase{"errorStatus", 404, "https://127.0.0.1/v3.exe", QString()},
        AnswerCase{"emptyBody", 200, "", QString()}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
