#include "core/Contact.h"

#include "TestHelpers.h"

#include <QList>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using pim::_Contact;
using pim::_Entity;

_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    _Entity e;
    for (const auto& [key, value] : fields)
        e.data.insert(QLatin1String(key), value);
    return e;
}

struct TextCase {
    const char* name;
    _Entity entity;
    QString expected;
};

class FullName : public ::testing::TestWithParam<TextCase> {};

TEST_P(FullName, JoinsPartsWithSingleBlanks) { EXPECT_EQ(pim::fullName(GetParam().entity), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Contact, FullName,
    ::testing::Values(
        TextCase{"firstAndLast", entity({{"data2", "Ann"}, {"data3", "Lee"}}), "Ann Lee"},
        TextCase{"prefixAndSuffix",
                 entity({{"data5", "Dr."}, {"data2", "Ann"}, {"data4", "B."}, {"data3", "Lee"}, {"data6", "Jr."}}),
                 "Dr. Ann B. Lee Jr."},
        TextCase{"lastOnly", entity({{"data3", "Lee"}}), "Lee"},
        TextCase{"noParts", entity({}), ""},
        TextCase{"blankMiddleKept", entity({{"data2", "Ann"}, {"data4", " "}, {"data3", "Lee"}}), "Ann   Lee"},
        TextCase{"displayNameIgnored", entity({{"data1", "Someone Else"}, {"data2", "Ann"}}), "Ann"}),
    [](const auto& i) { return std::string(i.param.name); });

class FormatAddress : public ::testing::TestWithParam<TextCase> {};

TEST_P(FormatAddress, BuildsTwoOrThreeLines) { EXPECT_EQ(pim::formatAddress(GetParam().entity), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Contact, FormatAddress,
    ::testing::Values(
        TextCase{"full", entity({{"data4", "1 Main St"}, {"data7", "Springfield"}, {"data8", "IL"}, {"data9", "62701"}}),
                 "1 Main St\nSpringfield, IL 62701"},
        TextCase{"cityAndPostalCode", entity({{"data7", "Springfield"}, {"data9", "62701"}}), "Springfield, 62701"},
        TextCase{"streetAndCity", entity({{"data4", "1 Main St"}, {"data7", "Springfield"}}), "1 Main St\nSpringfield"},
        TextCase{"streetAndRegionKeepsBlank", entity({{"data4", "1 Main St"}, {"data8", "IL"}}), "1 Main St\n IL"},
        TextCase{"postalCodeWithoutCityDropped", entity({{"data4", "1 Main St"}, {"data9", "62701"}}), "1 Main St"},
        TextCase{"countryOnly", entity({{"data10", "France"}, {"data11", "FR"}}), "France"},
        TextCase{"withCountry", entity({{"data4", "1 Rue"}, {"data7", "Paris"}, {"data10", "France"}}),
                 "1 Rue\nParis\nFrance"},
        TextCase{"empty", entity({}), ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Contact, PhotoHashIsBase64Md5OfTheBytes) {
    EXPECT_EQ(pim::photoHash(entity({})), "1B2M2Y8AsgTpgAmY7PhCfg==");  // MD5 of no bytes
    EXPECT_EQ(pim::photoHash(entity({{"data15", QByteArray("abc")}})), "kAFQmDzST7DWlj99KOF/cg==");
    EXPECT_EQ(pim::bytesHash("abc"), "kAFQmDzST7DWlj99KOF/cg==");
}

struct RankCase {
    const char* name;
    QVariant code;
    int rank;
};

class PhoneRank : public ::testing::TestWithParam<RankCase> {};

TEST_P(PhoneRank, MapsTypeCode) {
    _Entity phone;
    if (GetParam().code.isValid())
        phone.data.insert(QStringLiteral("data2"), GetParam().code);
    EXPECT_EQ(pim::phoneTypeRank(phone), GetParam().rank);
}

INSTANTIATE_TEST_SUITE_P(Contact, PhoneRank,
                         ::testing::Values(RankCase{"mobileText", QStringLiteral("2"), 10},
                                           RankCase{"mainNumber", 12, 20}, RankCase{"home", 1, 30},
                                           RankCase{"work", QStringLiteral("3"), 40},
                                           RankCase{"absent", QVariant(), 100}, RankCase{"seven", 7, 100},
                                           RankCase{"mms", 20, 100}, RankCase{"other", 0, 100},
                                           RankCase{"nonNumeric", QStringLiteral("Mobile"), 100}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Contact, PhonesSortMobileMainHomeWorkThenOthers) {
    QList<_Entity> phones;
    for (int code : {7, 3, 1, 0, 12, 2})
        phones << entity({{"data1", QString::number(code)}, {"data2", code}});
    std::sort(phones.begin(), phones.end(), pim::phoneEntityLessThan);
    QStringList order;
    for (const _Entity& p : phones)
        order << p.text(QStringLiteral("data1"));
    EXPECT_EQ(order.mid(0, 4), QStringList({"2", "12", "1", "3"}));
    EXPECT_FALSE(pim::phoneEntityLessThan(phones[4], phones[5]));
    EXPECT_FALSE(pim::phoneEntityLessThan(phones[5], phones[4]));
}

TEST(Contact, CopiesAreIndependent) {
    _Contact a(5, QStringLiteral("src"), QStringLiteral("Ann Lee"));
    a.entities[pim::ENTITY_PHONE] << entity({{"data1", "123"}});
    _Contact b = a;
    b.entities[pim::ENTITY_PHONE] << entity({{"data1", "456"}});
    b.entities[pim::ENTITY_PHONE][0].data[QStringLiteral("data1")] = QStringLiteral("999");
    b.fullName = QStringLiteral("Other");
    ASSERT_EQ(a.entities[pim::ENTITY_PHONE].size(), 1);
    EXPECT_EQ(a.entities[pim::ENTITY_PHONE][0].text(QStringLiteral("data1")), "123");
    EXPECT_EQ(a.fullName, "Ann Lee");
    EXPECT_EQ(a.id, 5);
    EXPECT_EQ(a.srcId, "src");
}

TEST(Contact, DefaultsAndKinds) {
    const _Contact c;
    EXPECT_EQ(c.id, 0);
    EXPECT_TRUE(c.srcId.isEmpty());
    EXPECT_TRUE(c.entities.isEmpty());
    const _Entity e(7, QStringLiteral("row"));
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.srcId, "row");
    EXPECT_TRUE(e.data.isEmpty());
    EXPECT_EQ(pim::ENTITY_NAME, 1);
    EXPECT_EQ(pim::ENTITY_WEBSITE, 13);
    EXPECT_EQ(pim::_Group().id, 0);
}

}  // namespace
