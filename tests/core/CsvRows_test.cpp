#include "core/CsvRows.h"

#include "TestHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// A sequential device that hands out its bytes a few at a time and, when
// asked, fails once they are used up.
class Trickle : public QIODevice {
public:
    Trickle(QByteArray data, bool failAtEnd) : data_(std::move(data)), failAtEnd_(failAtEnd) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override {
        if (pos_ == data_.size()) {
            if (!failAtEnd_)
                return 0;
            setErrorString(QStringLiteral("cable pulled"));
            return -1;
        }
        const qint64 n = std::min<qint64>({max, 3, data_.size() - pos_});
        if (n > 0)  // Qt may ask for 0 bytes into no buffer
            memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qsizetype pos_ = 0;
    bool failAtEnd_;
};

struct QuoteCase {
    const char* name;
    QString field;
    QString quoted;
};

class CsvQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(CsvQuote, QuotesWhenNeeded) { EXPECT_EQ(csvQuote(GetParam().field), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(Csv, CsvQuote,
                         ::testing::Values(QuoteCase{"comma", "a,b", "\"a,b\""},
                                           QuoteCase{"quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                                           QuoteCase{"lineFeed", "a\nb", "\"a\nb\""},
                                           QuoteCase{"carriageReturn", "a\rb", "\"a\rb\""},
                                           QuoteCase{"tabAndBlanks", " a\tb ", " a\tb "},
                                           QuoteCase{"empty", "", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CsvQuoteAlways, EnclosesEveryField) {
    EXPECT_EQ(csvQuoteAlways(QStringLiteral("6 Jan 2020")), QStringLiteral("\"6 Jan 2020\""));
    EXPECT_EQ(csvQuoteAlways(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(csvQuoteAlways(QString()), QStringLiteral("\"\""));
}

struct GuardCase {
    const char* name;
    QString cell;
    QString written;
};

class CsvFormulaGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(CsvFormulaGuard, GuardsFormulasAndGivesEveryCellBack) {
    const GuardCase& c = GetParam();
    EXPECT_EQ(csvGuardFormula(c.cell), c.written);
    EXPECT_EQ(csvUnguardFormula(c.written), c.cell);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvFormulaGuard,
    ::testing::Values(GuardCase{"equals", "=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
                      GuardCase{"at", "@SUM(A1)", "'@SUM(A1)"}, GuardCase{"plusPhone", "+1 555 0100", "+1 555 0100"},
                      GuardCase{"plusFormula", "+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
                      GuardCase{"minusFormula", "-2+cmd|x", "'-2+cmd|x"},
                      GuardCase{"minusPhone", "-555 (01) 2", "-555 (01) 2"}, GuardCase{"tab", "\tx", "'\tx"},
                      GuardCase{"carriageReturn", "\rx", "'\rx"}, GuardCase{"plain", "Ann", "Ann"},
                      GuardCase{"laterEquals", "a=b", "a=b"}, GuardCase{"empty", "", ""},
                      GuardCase{"apostropheText", "'tis", "'tis"},
                      GuardCase{"apostropheFormula", "'=x", "''=x"}),
    [](const auto& i) { return std::string(i.param.name); });

struct RowCase {
    const char* name;
    QByteArray bytes;
    bool skipBom;
    QStringList fields;
    bool endedWithLineFeed;
};

class CsvRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(CsvRow, ReadsOneRecord) {
    const RowCase& c = GetParam();
    for (bool sequential : {false, true}) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        Trickle trickle(c.bytes, false);
        QIODevice& device = sequential ? static_cast<QIODevice&>(trickle) : buffer;
        QStringList record{QStringLiteral("kept")};
        EXPECT_EQ(utf8CSVRow(record, &device, c.skipBom), c.endedWithLineFeed);
        EXPECT_EQ(record, QStringList{"kept"} + c.fields) << (sequential ? "sequential" : "buffer");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvRow,
    ::testing::Values(
        RowCase{"quotedComma", "a,\"b,c\",d\n", false, {"a", "b,c", "d"}, true},
        RowCase{"doubledQuote", "\"x\"\"y\"\n", false, {"x\"y"}, true},
        RowCase{"textAfterClosingQuote", "\"ab\"c,d\n", false, {"abc", "d"}, true},
        RowCase{"quoteInsideUnquoted", "a\"b,c\"d\n", false, {"ab,cd"}, true},
        RowCase{"crlf", "a,b\r\n", false, {"a", "b"}, true},
        RowCase{"quotedLineFeedAndCr", "\"a\r\nb\",c\n", false, {"a\r\nb", "c"}, true},
        RowCase{"noFinalLineFeed", "a,b", false, {"a", "b"}, false},
        RowCase{"emptyWithBom", "", true, {}, false},
        RowCase{"emptyWithoutBom", "", false, {""}, false},
        RowCase{"bomDropped", "\xEF\xBB\xBFName,x\n", true, {"Name", "x"}, true},
        RowCase{"bomKept", "\xEF\xBB\xBFName\n", false, {QString(QChar(0xFEFF)) + "Name"}, true},
        RowCase{"shortStartNotBom", "ab", true, {"ab"}, false},
        RowCase{"nulEndsFieldText", QByteArray("ab\0cd,e\n", 8), false, {"ab", "e"}, true},
        RowCase{"utf8", "Caf\xC3\xA9,\xE2\x82\xAC\n", false, {QString::fromUtf8("Café"), QString::fromUtf8("€")}, true},
        RowCase{"unclosedQuoteTakesTheRest", "\"a,b\nc", false, {"a,b\nc"}, false},
        RowCase{"emptyFields", ",,\n", false, {"", "", ""}, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Csv, RecordsFollowOneAnotherOnTheDevice) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.csv"));
    QByteArray data = "\xEF\xBB\xBFName,Phone\n";
    for (int i = 0; i < 3000; ++i)  // past any internal chunk
        data += "\"Person " + QByteArray::number(i) + "\",\"+44 " + QByteArray::number(i) + "\"\r\n";
    testutil::writeFile(path, data);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(totalRecords(&f), 3001);
    EXPECT_TRUE(f.atEnd());
    f.seek(0);
    QStringList header;
    ASSERT_TRUE(utf8CSVRow(header, &f, true));
    EXPECT_EQ(header, QStringList({"Name", "Phone"}));
    QStringList row;
    for (int i = 0; i < 3000; ++i) {
        row.clear();
        ASSERT_TRUE(utf8CSVRow(row, &f, false));
        ASSERT_EQ(row, QStringList({QStringLiteral("Person %1").arg(i), QStringLiteral("+44 %1").arg(i)}));
    }
    EXPECT_EQ(f.pos(), data.size());
    row.clear();
    EXPECT_FALSE(utf8CSVRow(row, &f, false));  // ended with a line feed: one empty field
    EXPECT_EQ(row, QStringList({""}));
    row.clear();
    f.seek(data.size());
    EXPECT_FALSE(utf8CSVRow(row, &f, true));
    EXPECT_TRUE(row.isEmpty());
}

TEST(Csv, TotalRecordsCountsLineFeedsOutsideQuotes) {
    QBuffer b;
    b.setData("a,\"x\ny\"\n");
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(totalRecords(&b), 1);
    b.close();
    b.setData("a\nb");
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(totalRecords(&b), 1);
}

// The counter and the reader agree on every quoting, broken ones included.
TEST(Csv, TotalRecordsAgreesWithTheRowReader) {
    for (const QByteArray& data : {QByteArray("\"a\"x\"y\nb\n"), QByteArray("a\"b\nc\"\nd\n"),
                                   QByteArray("\"\"\"\n\"\n"), QByteArray("x,\"a\"\"\n\"\n\n")}) {
        QBuffer b;
        b.setData(data);
        b.open(QIODevice::ReadOnly);
        int rows = 0;
        for (QStringList row; utf8CSVRow(row, &b, false); row.clear())
            ++rows;
        b.seek(0);
        EXPECT_EQ(totalRecords(&b), rows) << data.toStdString();
    }
}

TEST(Csv, ReadErrorThrowsAndKeepsWhatWasRead) {
    Trickle device("a,b,c", true);
    QStringList record;
    try {
        utf8CSVRow(record, &device, false);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cable pulled");
    }
    EXPECT_EQ(record, QStringList({"a", "b"}));
    Trickle counted("a\nb\n", true);
    EXPECT_THROW(totalRecords(&counted), std::runtime_error);
}

TEST(Csv, HeaderLookups) {
    const QHash<QString, int> index = csvColumnIndex({"Name", "Phone", "Name"});
    EXPECT_EQ(index.value("Name"), 2);
    EXPECT_EQ(index.value("Phone"), 1);
    const QStringList record{"a", "b", "c"};
    EXPECT_EQ(csvFieldByName(index, record, "Name", "-"), "c");
    EXPECT_EQ(csvFieldByName(index, record, "Email", "-"), "-");
    EXPECT_EQ(csvFieldByName(index, {"a"}, "Phone", "-"), "-");
}

TEST(Csv, MinColumnsSkipsShortRecordsAndBomsOfEveryRecord) {
    QBuffer b;
    b.setData("x\n\xEF\xBB\xBFy\n\xEF\xBB\xBF" "a,b,c\nlast");
    b.open(QIODevice::ReadOnly);
    QStringList record;
    ASSERT_TRUE(readCsvRowMinColumns(record, &b, 3));
    EXPECT_EQ(record, QStringList({"a", "b", "c"}));
    record.clear();
    EXPECT_FALSE(readCsvRowMinColumns(record, &b, 3));
    EXPECT_EQ(record, QStringList({"last"}));
}

}  // namespace
