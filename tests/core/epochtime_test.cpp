#include "core/epochtime.h"

#include "FarDates.h"
#include "TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Only names the system lists are zones: any other, a path to a FIFO among
// them, is no zone, and naming it opens nothing.
TEST(NamedZone, IsAListedIdOrNone) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("zone"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString name;
        bool valid;
    } cases[] = {{QStringLiteral("Asia/Tokyo"), true},
                 {QStringLiteral("UTC+01:00"), true},
                 {QStringLiteral("_float"), false},
                 {QString(), false},
                 {QStringLiteral("Asia/Nowhere"), false},
                 {QStringLiteral("../../../../../../..") + fifo, false}};
    for (const auto& c : cases) {
        const QTimeZone zone = epochtime::namedZone(c.name);
        EXPECT_EQ(zone.isValid(), c.valid) << c.name.toStdString();
        if (c.valid)
            EXPECT_EQ(zone.id(), c.name.toUtf8());
    }
}

}  // namespace
