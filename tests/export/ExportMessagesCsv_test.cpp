// The CSV and text tables of messages: golden files of the fixed conversation
// set, and the CSV read back by Python's csv module cell for cell.
#include "ExportTestSupport.h"
#include "MessageFixture.h"
#include "TestHelpers.h"

#include "core/MsgOrder.h"
#include "export/ExportMessagesCsv.h"
#include "export/ExportMessagesTxt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

template <class Writer>
QByteArray writeAll(const QString& path, QList<_MsgMessage*> messages) {
    sortMessages(messages);
    Writer w(path);
    w.begin();
    for (const _MsgMessage* m : messages)
        w.write(*m);
    w.end();
    return testutil::readFile(path);
}

TEST(ExportMessagesCsv, MatchesGoldenAndReadsBackCellForCell) {
    MessageFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    const QByteArray bytes = writeAll<ExportMessagesCsv>(path, fx.all());
    EXPECT_EQ(bytes, exporttest::golden(QStringLiteral("messages.csv"), bytes));
    EXPECT_FALSE(bytes.contains('\r'));

    const QList<QStringList> rows = exporttest::pythonCsv(path);
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0], QStringList({"date", "send", "person", "number", "content"}));
    EXPECT_EQ(rows[1], QStringList({"2020-01-06 10:40:00", "0", "Ann Lee", "+447700900001", "Hello, it's \"Ann\""}));
    EXPECT_EQ(rows[2][4], QStringLiteral("<script>alert(1)</script>"));
    EXPECT_EQ(rows[2][1], QStringLiteral("1"));
    // A formula reaches the spreadsheet as text.
    EXPECT_EQ(rows[3][4], QStringLiteral("'=HYPERLINK(\"http://x.invalid\",\"y\")"));
    EXPECT_EQ(rows[4][4], QStringLiteral("[IMAGE]"));
    // A group chat's person and number are its identifier.
    EXPECT_EQ(rows[7].mid(2, 3), QStringList({"chat123456789", "chat123456789", "Two\nlines [EMOJI]"}));
}

TEST(ExportMessagesTxt, MatchesGoldenWithPaddedColumns) {
    MessageFixture fx;
    fx.chats[1].display_name = QStringLiteral("A conversation name of more than forty characters");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.txt"));
    const QByteArray bytes = writeAll<ExportMessagesTxt>(path, fx.all());
    EXPECT_EQ(bytes, exporttest::golden(QStringLiteral("messages.txt"), bytes));
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines[0].startsWith("Date" + QByteArray(26, ' ') + "Flag  Name"));
    // A name longer than its column runs into the text; two lines become one.
    EXPECT_TRUE(lines[7].endsWith("more than forty charactersTwo lines [EMOJI]")) << lines[7].toStdString();
    EXPECT_EQ(lines[6].mid(30, 6), QByteArray(6, ' '));  // a system item has no flag
}

TEST(ExportMessageTables, UnwritablePathIsACreateErrorAndOldFileSurvives) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.csv"));
    testutil::writeFile(path, "old");
    {
        ExportMessagesCsv w(path);
        w.begin();
        w.write(_MsgMessage{});
        // Destroyed without end(), as after a failure.
    }
    EXPECT_EQ(testutil::readFile(path), QByteArray("old"));

    ExportMessagesTxt missing(dir.filePath(QStringLiteral("no/such/folder/m.txt")));
    try {
        missing.begin();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("create file error. "))) << e.what();
    }
}

}  // namespace
