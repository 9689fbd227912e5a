#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalDbCombineRule.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList k(std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("data%1").arg(n);
    return out;
}

struct RuleCase {
    const char* name;
    bool ios;
    int kind;
    QStringList identity, match, compare, merge;
    bool single;
};

class CombineRuleKinds : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CombineRuleKinds, AnswerPerKind) {
    const RuleCase& c = GetParam();
    std::unique_ptr<AbsContactCombineRule> rule;
    if (c.ios)
        rule = std::make_unique<IOSContactCombineRule>();
    else
        rule = std::make_unique<LocalDbCombineRule>();
    EXPECT_EQ(rule->identityFields(c.kind), c.identity);
    EXPECT_EQ(rule->matchFields(c.kind), c.match);
    EXPECT_EQ(rule->compareFields(c.kind), c.compare);
    bool single = !c.single;  // the rule must overwrite the flag either way
    EXPECT_EQ(rule->mergeFields(c.kind, &single), c.merge);
    EXPECT_EQ(single, c.single);
}

const QStringList none;
const QStringList addrCompare = k({10, 11, 8, 7, 4, 9, 2, 3});
const QStringList addrMerge = k({1, 10, 11, 8, 7, 4, 9, 2, 3});

INSTANTIATE_TEST_SUITE_P(
    Rules, CombineRuleKinds,
    ::testing::Values(
        RuleCase{"localNone0", false, 0, none, none, none, none, false},
        RuleCase{"localName", false, 1, none, none, none, none, false},
        RuleCase{"localPhoto", false, 2, k({4}), k({4}), k({4}), k({4, 15}), true},
        RuleCase{"localPhone", false, 3, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"localEmail", false, 4, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"localNickname", false, 5, k({1}), k({1}), k({1}), k({1}), true},
        RuleCase{"localEvent", false, 6, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"localGroup", false, 7, k({1}), k({1}), k({1}), k({1, 2}), true},
        RuleCase{"localIm", false, 8, k({1}), k({1, 5, 6}), k({1, 5, 6, 2, 3}), k({1, 5, 6, 2, 3}), false},
        RuleCase{"localNote", false, 9, k({1}), k({1}), k({1}), k({1}), false},
        RuleCase{"localOrganization", false, 10, k({1, 5, 4}), k({1, 5, 4}), k({1, 5, 4}), k({1, 5, 4}), true},
        RuleCase{"localRelation", false, 11, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"localAddress", false, 12, k({1}), k({1}), addrCompare, addrMerge, false},
        RuleCase{"localWebsite", false, 13, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"localNone14", false, 14, none, none, none, none, false},
        RuleCase{"iosNone0", true, 0, none, none, none, none, false},
        RuleCase{"iosName", true, 1, none, none, none, none, false},
        RuleCase{"iosPhoto", true, 2, k({4}), k({4}), k({4}), k({4, 15}), true},
        RuleCase{"iosPhone", true, 3, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"iosEmail", true, 4, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"iosNickname", true, 5, k({1}), k({1}), k({1}), k({1}), true},
        RuleCase{"iosEvent", true, 6, k({1}), k({1, 2}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"iosGroup", true, 7, none, none, none, none, false},
        RuleCase{"iosIm", true, 8, k({1}), k({1, 5}), k({1, 5, 2, 3}), k({1, 5, 2, 3}), false},
        RuleCase{"iosNote", true, 9, k({1}), k({1}), k({1}), k({1}), true},
        RuleCase{"iosOrganization", true, 10, k({1, 5, 4}), k({1, 5, 4}), k({1, 5, 4}), k({1, 5, 4}), true},
        RuleCase{"iosRelation", true, 11, k({1}), k({1, 2}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"iosAddress", true, 12, k({1}), k({1}), addrCompare, addrMerge, false},
        RuleCase{"iosWebsite", true, 13, k({1}), k({1}), k({1, 2, 3}), k({1, 2, 3}), false},
        RuleCase{"iosNone14", true, 14, none, none, none, none, false}),
    [](const auto& i) { return std::string(i.param.name); });

pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> values) {
    pim::_Entity e;
    for (const auto& [key, value] : values)
        e.data.insert(QString::fromLatin1(key), value);
    return e;
}

struct SameCase {
    const char* name;
    pim::_Entity a, b;
    QStringList keys;
    bool same;
};

class IsSameEntity : public ::testing::TestWithParam<SameCase> {};

TEST_P(IsSameEntity, ComparesAsVariants) {
    const SameCase& c = GetParam();
    EXPECT_EQ(AbsContactCombineRule::isSameEntity(c.a, c.b, c.keys), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IsSameEntity,
    ::testing::Values(
        SameCase{"noKeys", entity({{"data1", "x"}}), entity({{"data1", "y"}}), {}, true},
        SameCase{"bothAbsent", entity({{"data1", "x"}}), entity({{"data1", "x"}}), k({1, 3}), true},
        SameCase{"absentVersusEmptyText", entity({{"data1", "x"}}), entity({{"data1", "x"}, {"data3", ""}}), k({1, 3}),
                 false},
        SameCase{"numberAndText", entity({{"data2", 2}}), entity({{"data2", "2"}}), k({2}), true},
        SameCase{"textAndNumber", entity({{"data2", "2"}}), entity({{"data2", 2}}), k({2}), true},
        SameCase{"caseMatters", entity({{"data1", "Anna"}}), entity({{"data1", "anna"}}), k({1}), false},
        SameCase{"bytes", entity({{"data15", QByteArray("ab")}}), entity({{"data15", QByteArray("ab")}}), k({15}),
                 true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(IsEmptyEntity, TextOfEveryKey) {
    EXPECT_TRUE(AbsContactCombineRule::isEmptyEntity(entity({}), k({1})));
    EXPECT_TRUE(AbsContactCombineRule::isEmptyEntity(entity({{"data1", ""}, {"data2", "3"}}), k({1})));
    EXPECT_FALSE(AbsContactCombineRule::isEmptyEntity(entity({{"data5", "x"}}), k({1, 5, 4})));
    EXPECT_TRUE(AbsContactCombineRule::isEmptyEntity(entity({{"data1", "x"}}), {}));
}

}  // namespace
