#include "shell/DevTxt.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

struct DevTxtCase {
    const char* name;
    QByteArray bytes;
    QList<QPair<QString, QString>> expected;  // the pairs that must be there
    QStringList absent;                       // keys that must not be there
};

class DevTxtParse : public ::testing::TestWithParam<DevTxtCase> {};

TEST_P(DevTxtParse, Pairs) {
    const DevTxtCase& c = GetParam();
    const QHash<QString, QString> pairs = devtxt::parse(c.bytes);
    for (const auto& [key, value] : c.expected) {
        ASSERT_TRUE(pairs.contains(key)) << key.toStdString();
        EXPECT_EQ(pairs.value(key), value) << key.toStdString();
    }
    for (const QString& key : c.absent)
        EXPECT_FALSE(pairs.contains(key)) << key.toStdString();
}

using P = QPair<QString, QString>;
INSTANTIATE_TEST_SUITE_P(
    Files, DevTxtParse,
    ::testing::Values(
        DevTxtCase{"semicolons",
                   "uid=abc;model=X1;manufacturer=Acme;imei=123;sdk=17",
                   {P("uid", "abc"), P("model", "X1"), P("manufacturer", "Acme"), P("imei", "123"), P("sdk", "17")},
                   {}},
        DevTxtCase{"lineBreaksRunTogether",
                   "uid=abc\nmodel=X1\nmanufacturer=Acme",
                   {P("uid", "abc\nmodel")},
                   {QStringLiteral("model"), QStringLiteral("manufacturer")}},
        DevTxtCase{"blankAfterSeparatorJoinsTheKey", "uid=abc; model=X1", {P("uid", "abc"), P(" model", "X1")},
                   {QStringLiteral("model")}},
        DevTxtCase{"emptyValue", "model=", {P("model", "")}, {}},
        DevTxtCase{"laterWins", "model=A;model=B", {P("model", "B")}, {}},
        DevTxtCase{"stopsAtNul", QByteArray("model=A\0;uid=z", 14), {P("model", "A")}, {QStringLiteral("uid")}},
        DevTxtCase{"latin1", "displayName=J\xf6rg", {P("displayName", QStringLiteral("J\u00f6rg"))}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DevTxtRead, MissingFileGivesNoPairs) {
    EXPECT_TRUE(devtxt::read(QStringLiteral("/nonexistent/folder")).isEmpty());
}

}  // namespace
