#include "ios/messages/AbsIOSMessageDb.h"

#include "platform/sqlite/SqliteError.h"

#include "TestHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DetectCase {
    const char* name;
    const char* script;  // run on a new database; nullptr: write `bytes` instead
    const char* bytes;
    int version;         // 0: "invalid IOS db."; -1: the SQLite layer's error
};

class DetectVersion : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectVersion, AnswersByTheTablesPresent) {
    const DetectCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sms.db"));
    if (c.script) {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        ASSERT_EQ(db.exec(QString::fromLatin1(c.script), error), 0) << error.toStdString();
    } else {
        testutil::writeFile(path, QByteArray(c.bytes));
    }
    const QByteArray before = testutil::readFile(path);
    if (c.version > 0) {
        EXPECT_EQ(AbsIOSMessageDb::detectVersion(path), c.version);
    } else if (c.version == 0) {
        try {
            AbsIOSMessageDb::detectVersion(path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "invalid IOS db.");
        }
    } else {
        EXPECT_THROW(AbsIOSMessageDb::detectVersion(path), SqliteError);
    }
    EXPECT_EQ(testutil::readFile(path), before) << "detection must not write";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DetectVersion,
    ::testing::Values(
        DetectCase{"ios6",
                   "create table chat(a); create table handle(a); create table chat_handle_join(a);"
                   "create table message(a); create table chat_message_join(a);",
                   nullptr, 6},
        DetectCase{"ios5",
                   "create table message(a); create table msg_group(a); create table group_member(a);"
                   "create table msg_pieces(a); create table madrid_chat(a);",
                   nullptr, 5},
        DetectCase{"ios6WithoutChatMessageJoin",
                   "create table chat(a); create table handle(a); create table chat_handle_join(a);"
                   "create table message(a);",
                   nullptr, 0},
        DetectCase{"namesMatchExactly",
                   "create table Chat(a); create table handle(a); create table chat_handle_join(a);"
                   "create table message(a); create table chat_message_join(a);",
                   nullptr, 0},
        DetectCase{"viewsDoNotCount",
                   "create table chat(a); create table handle(a); create table chat_handle_join(a);"
                   "create table message(a); create view chat_message_join as select 1;",
                   nullptr, 0},
        DetectCase{"unrelatedDatabase", "create table t(a);", nullptr, 0},
        DetectCase{"emptyFile", nullptr, "", 0},
        DetectCase{"notADatabase", nullptr, "this is not an SQLite file, just some text long enough", -1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DetectVersionMissing, MissingFileThrowsAndCreatesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.db"));
    EXPECT_THROW(AbsIOSMessageDb::detectVersion(path), SqliteError);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
