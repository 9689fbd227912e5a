#include "localdb/CountryLibDb.h"

#include "core/FileUtils.h"

#include "TestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

QString countriesPath() { return appDataDir().filePath(QStringLiteral("countries.db")); }

class CountryLibDbTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(countriesPath()); }
};

struct FixedRow { const char* sn; const char* ln; const char* pnum; const char* mmc; const char* numc; const char* r1; const char* n; };

class FixedCountries : public ::testing::TestWithParam<FixedRow> {};

// The shipped file carries the rows the product depends on exactly.
TEST_P(FixedCountries, ShipAsDefined) {
    const FixedRow& f = GetParam();
    QFile::remove(countriesPath());
    CountryLibDb lib(QStringLiteral("000"));
    lib.open();
    Sqlite3Sql sql("select * from countries where sn=?");
    sql.addTextParam(QString::fromLatin1(f.sn));
    Sqlite3Cursor c = lib.queryThrow(sql);
    ASSERT_TRUE(c.moveNext());
    EXPECT_EQ(c.getText(QStringLiteral("ln")), QString::fromUtf8(f.ln));
    EXPECT_EQ(c.getText(QStringLiteral("pnum")), QString::fromLatin1(f.pnum));
    EXPECT_EQ(c.getText(QStringLiteral("mmc")), QString::fromLatin1(f.mmc));
    EXPECT_EQ(c.getText(QStringLiteral("numc")), QString::fromLatin1(f.numc));
    if (f.r1) {
        EXPECT_EQ(c.getText(QStringLiteral("r1")), QString::fromLatin1(f.r1));
    }
    EXPECT_EQ(c.getText(QStringLiteral("n")), QString::fromUtf8(f.n));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FixedCountries,
    ::testing::Values(FixedRow{"US", "United States", "1", "310,311,312,313,314,315,316", "10", nullptr, "United States"},
                      FixedRow{"DE", "Deutschland", "49", "262", "7,8,9,10,11,12", nullptr, "Germany"},
                      FixedRow{"IN", "India", "91", "404,405", "10", "[7-9]\\d{9}", "India"},
                      FixedRow{"CN", "中国", "86", "460", "11", "1(?:3\\d|4[57]|[58][0-35-9])\\d{8}|184\\d{8}", "China"},
                      FixedRow{"HK", "香港", "852", "454", "8", "[569]\\d{7}", "Hong Kong SAR China"},
                      FixedRow{"AC", "Ascension Island", "247", "999", "4", "", "Ascension Island"}),
    [](const auto& i) { return std::string(i.param.sn); });

TEST_F(CountryLibDbTest, ShippedFileHasTheFullTable) {
    CountryLibDb lib(QStringLiteral("262"));
    lib.open();
    Sqlite3Cursor n = lib.queryThrow("select count(*) from countries");
    ASSERT_TRUE(n.moveNext());
    EXPECT_GE(n.getInt64(0), 240);
    Sqlite3Cursor m = lib.queryThrow("select count(*) from mmc_sn");
    ASSERT_TRUE(m.moveNext());
    EXPECT_GE(m.getInt64(0), 230);
    Sqlite3Cursor ps = lib.queryThrow("pragma page_size");
    ASSERT_TRUE(ps.moveNext());
    EXPECT_EQ(ps.getInt(0), 1024);
    // Every country pattern compiles, every code of a row's list leads back to it,
    // and every calling code is digits only.
    Sqlite3Cursor all = lib.queryThrow("select * from countries");
    while (all.moveNext()) {
        const CountryRow row = CountryLibDb::readRow(all);
        SCOPED_TRACE(row.sn.toStdString());
        EXPECT_TRUE(QRegularExpression(row.pattern).isValid());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(row.pnum).hasMatch());
        for (const QString& code : row.mmc.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool found = false;
            EXPECT_EQ(lib.findByMcc(code, &found).sn, row.sn);
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(CountryLibDbTest, FindsCountriesAndFallsBackToCurrent) {
    CountryLibDb lib(QStringLiteral("262"));
    EXPECT_EQ(lib.currentCountry().sn, QStringLiteral("DE"));
    EXPECT_EQ(lib.currentCountry().pattern, QStringLiteral("^(?:15[0-25-9]\\d{8}|1(?:6[023]|7\\d)\\d{7,8})$"));
    bool found = false;
    EXPECT_EQ(lib.findByCode(QStringLiteral("de"), &found).n, QStringLiteral("Germany"));
    EXPECT_TRUE(found);
    EXPECT_EQ(lib.findByMcc(QStringLiteral("404"), &found).sn, QStringLiteral("IN"));
    EXPECT_TRUE(found);
    // Codes beside a country's main one, and codes of small territories.
    for (const auto& [mcc, sn] : {std::pair{"235", "GB"}, {"441", "JP"}, {"344", "AG"}, {"362", "CW"}, {"995", "IO"}}) {
        EXPECT_EQ(lib.findByMcc(QString::fromLatin1(mcc), &found).sn, QString::fromLatin1(sn)) << mcc;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(lib.findByMcc(QStringLiteral("001"), &found).sn, QStringLiteral("DE"));
    EXPECT_FALSE(found);
    EXPECT_EQ(lib.findByCode(QStringLiteral("zz"), nullptr).sn, QStringLiteral("DE"));
    // A code that looks like SQL is only ever a value.
    EXPECT_EQ(lib.findByCode(QStringLiteral("x' or '1'='1"), &found).sn, QStringLiteral("DE"));
    EXPECT_FALSE(found);

    CountryLibDb unknown(QStringLiteral("000"));
    EXPECT_TRUE(unknown.currentCountry().sn.isEmpty());
    EXPECT_TRUE(unknown.currentCountry().pattern.isEmpty());
}

TEST_F(CountryLibDbTest, ExistingFileIsUsedAndNeverReplaced) {
    {
        CountryLibDb first(QStringLiteral("310"));
        first.open();
    }
    ASSERT_TRUE(QFileInfo::exists(countriesPath()));
    {
        Sqlite3DB db;
        db.openThrow(countriesPath(), Sqlite3DB::ReadWrite);
        db.executeThrow("update countries set n='Changed' where sn='US'");
    }
    CountryLibDb second(QStringLiteral("310"));
    EXPECT_EQ(second.currentCountry().n, QStringLiteral("Changed"));
}

TEST_F(CountryLibDbTest, OpeningFromManyThreadsAtOnceCopiesOnce) {
    std::atomic<int> failures{0};
    QList<QFuture<void>> jobs;
    for (int i = 0; i < 8; ++i) {
        jobs << QtConcurrent::run([&failures] {
            try {
                CountryLibDb lib(QStringLiteral("460"));
                if (lib.currentCountry().sn != QStringLiteral("CN"))
                    ++failures;
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (QFuture<void>& f : jobs)
        f.waitForFinished();
    EXPECT_EQ(failures.load(), 0);
    QDir root = appDataDir();
    EXPECT_EQ(root.entryList(QStringList{QStringLiteral("*countries*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("countries.db")});
}

struct IntlCase { const char* name; const char* mcc; const char* in; const char* out; };

class ToInternational : public ::testing::TestWithParam<IntlCase> {
protected:
    static void SetUpTestSuite() { QFile::remove(countriesPath()); }
};

TEST_P(ToInternational, NormalisesNumbers) {
    const IntlCase& c = GetParam();
    CountryLibDb lib(QString::fromLatin1(c.mcc));
    const QString input = QString::fromUtf8(c.in);
    QString copy = input;
    EXPECT_EQ(lib.currentCountry().toInternational(copy), QString::fromUtf8(c.out));
    EXPECT_EQ(copy, input);
}

INSTANTIATE_TEST_SUITE_P(
    Countries, ToInternational,
    ::testing::Values(
        IntlCase{"usTenDigits", "310", "(212) 555-0123", "+12125550123"},
        IntlCase{"usWithTrunkOne", "310", "1 212 555 0123", "+12125550123"},
        IntlCase{"usBadAreaCodeStaysNational", "310", "1115550123", "1115550123"},
        IntlCase{"inNationalPrefix", "404", "09876543210", "+919876543210"},
        IntlCase{"inCallingCodeNoPlus", "404", "919876543210", "+919876543210"},
        IntlCase{"inPlain", "404", "98765 43210", "+919876543210"},
        IntlCase{"dePrefixed", "262", "0151-23456789", "+4915123456789"},
        // "^" and "$" bind the whole alternation: a valid branch buried in
        // other digits is no mobile number.
        IntlCase{"deBranchInsideIsNoMatch", "262", "991701234567", "991701234567"},
        IntlCase{"cnMobile", "460", "138 0013 8000", "+8613800138000"},
        IntlCase{"cnSecondBranchAnchored", "460", "18412345678", "+8618412345678"},
        IntlCase{"hkMobile", "454", "9123 4567", "+85291234567"},
        IntlCase{"acOnlyCallingCode", "999", "2471234", "+2471234"},
        IntlCase{"acNationalNeverMatches", "999", "1234", "1234"},
        IntlCase{"plusAnywhereKept", "262", "00 +49 (151) 2345", "00+491512345"},
        IntlCase{"emailLowerCased", "262", "Anna@Example.COM", "anna@example.com"},
        IntlCase{"senderNameLowerCased", "460", "BANK-Info", "bank-info"},
        IntlCase{"unknownMccCleansOnly", "000", "0151 2345678", "01512345678"},
        IntlCase{"unknownMccEmptyStaysEmpty", "000", "--", ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CountryRow, LengthsAndPatternOfAnEmptyRow) {
    CountryRow row;
    EXPECT_FALSE(row.matchesPattern(QString()));
    EXPECT_FALSE(row.isValidLength(10));
    row.numc = QStringLiteral("7,x,,12");
    EXPECT_TRUE(row.isValidLength(7));
    EXPECT_TRUE(row.isValidLength(12));
    EXPECT_TRUE(row.isValidLength(0));
    EXPECT_FALSE(row.isValidLength(8));
    EXPECT_EQ(CountryRow::anchoredPattern(QStringLiteral("a|b")), QStringLiteral("^(?:a|b)$"));
    EXPECT_EQ(CountryRow::anchoredPattern(QString()), QString());
}

}  // namespace
