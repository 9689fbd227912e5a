#include "core/epochtime.h"

#include "FarDates.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

using fardates::RealCase;
using fardates::WholeCase;

class AbsoluteTime : public ::testing::TestWithParam<RealCase> {};

TEST_P(AbsoluteTime, IsTheInstantOrNullBeyondWhatQDateTimeHolds) {
    const RealCase& c = GetParam();
    const QDateTime at = epochtime::fromAbsoluteTime(c.seconds, Qt::UTC);
    ASSERT_EQ(at.isValid(), c.unixMs.has_value());
    if (c.unixMs)
        EXPECT_EQ(at.toMSecsSinceEpoch(), *c.unixMs);
}

INSTANTIATE_TEST_SUITE_P(Far, AbsoluteTime, ::testing::ValuesIn(fardates::kReals),
                         [](const auto& i) { return std::string(i.param.name); });

class AppleSeconds : public ::testing::TestWithParam<WholeCase> {};

TEST_P(AppleSeconds, AreTheInstantOrNullBeyondWhatQDateTimeHolds) {
    const WholeCase& c = GetParam();
    const QDateTime at = epochtime::fromAppleSeconds(c.seconds, Qt::UTC);
    ASSERT_EQ(at.isValid(), c.unixMs.has_value());
    if (c.unixMs)
        EXPECT_EQ(at.toMSecsSinceEpoch(), *c.unixMs);
    // The same instants counted from 1970, where they fit a qint64.
    qint64 unixSeconds = 0;
    if (!qAddOverflow(c.seconds, epochtime::kAppleEpoch, &unixSeconds))
        EXPECT_EQ(epochtime::fromUnixSeconds(unixSeconds, Qt::UTC), at);
}

INSTANTIATE_TEST_SUITE_P(Far, AppleSeconds, ::testing::ValuesIn(fardates::kWholes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(UnixSeconds, BeyondAMillisecondCountAreNull) {
    EXPECT_FALSE(epochtime::fromUnixSeconds(std::numeric_limits<qint64>::max()).isValid());
    EXPECT_FALSE(epochtime::fromUnixSeconds(std::numeric_limits<qint64>::min()).isValid());
    EXPECT_EQ(epochtime::fromUnixSeconds(-1).toMSecsSinceEpoch(), -1000);
    EXPECT_EQ(epochtime::fromUnixSeconds(1, Qt::LocalTime).timeSpec(), Qt::LocalTime);
}

}  // namespace
