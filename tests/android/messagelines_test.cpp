#include "android/messagelines.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

struct SmsDateCase {
    const char* name;
    const char* millis;  // since 1970, as the app sends them
    qint32 date;         // seconds since 2001
};

class SmsDate : public ::testing::TestWithParam<SmsDateCase> {};

// A date 32 bits from 2001 do not hold is none, never a wrapped one, and the message keeps its text.
TEST_P(SmsDate, IsTheSecondsSince2001OrNone) {
    const SmsDateCase& c = GetParam();
    const std::optional<messagelines::Sms> sms = messagelines::parseSms(
        {QString::fromLatin1(c.millis), QStringLiteral("1"), QStringLiteral("KzQ0NzA="), QString(),
         QStringLiteral("aGk="), QString()});
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->date, c.date);
    EXPECT_EQ(sms->body, QStringLiteral("hi"));
    EXPECT_TRUE(sms->fromMe);
}

INSTANTIATE_TEST_SUITE_P(
    Far, SmsDate,
    ::testing::Values(SmsDateCase{"ordinary", "1388534400999", 410227200},
                      SmsDateCase{"last32Bit", "3125790847000", 2147483647},
                      SmsDateCase{"past32Bits", "3125790848000", 0},
                      SmsDateCase{"largestInt64", "9223372036854775807", 0},
                      SmsDateCase{"smallestInt64", "-9223372036854775808", 0}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
