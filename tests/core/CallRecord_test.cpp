#include "core/CallRecord.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

_CallRecord call(qint64 secs, const char* address, int flags, int duration = 10) {
    _CallRecord c;
    c.date = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    c.address = QString::fromLatin1(address);
    c.flags = flags;
    c.duration = duration;
    return c;
}

TEST(CallRecord, KeyIsMd5OfSecondsAddressAndKind) {
    EXPECT_EQ(call(1393880700, "+4412345", 4).hash(), "7adb66969d7de7e7099f4a9ec10c708a");
    EXPECT_EQ(call(1393880700, "+4412345", 5).hash(), "b45675ea8def41ac3e690ee2e23ad4f3");
}

TEST(CallRecord, DurationAndOtherFieldsAreNotPartOfTheKey) {
    _CallRecord b = call(1393880700, "+4412345", 4, 999);
    b.name = QStringLiteral("Ann");
    b.id = 12;
    b.date = b.date.addMSecs(500);
    EXPECT_EQ(b.hash(), call(1393880700, "+4412345", 4).hash());
}

TEST(CallRecord, Defaults) {
    const _CallRecord c;
    EXPECT_EQ(c.read, 1);
    EXPECT_EQ(c.answered, 1);
    EXPECT_EQ(c.call_type, 1);
    EXPECT_EQ(c.assisted, 0);
    EXPECT_EQ(c.availability, 0);
    EXPECT_EQ(c.z_pk, 0);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.duration, 0);
    EXPECT_FALSE(c.date.isValid());
}

}  // namespace
