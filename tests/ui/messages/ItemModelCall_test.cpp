// The call list model.
#include "ui/messages/ItemModelCall.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;

// A fixed UTC date whose display is checked below as "1 May 2024 09:30:00".
const QDateTime kMay1(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

// Every call built here has the person Ann; the address defaults to +15550100 unless another is
// given.
_CallRecord call(int flags, int duration, QDateTime date, const char* address = "+15550100") {
    _CallRecord c;
    c.flags = flags;
    c.duration = duration;
    c.date = date;
    c.address = QString::fromLatin1(address);
    c.person = QStringLiteral("Ann");
    return c;
}

struct CallCase {
    const char* name;
    int flags;
    int duration;
    const char* flagText;
    const char* icon;
    const char* durationText;
};

class CallRows : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallRows, FlagIconAndDuration) {
    const CallCase& c = GetParam();
    ItemModelCall model;
    // In Fatal mode the tester stops the test at the first break of Qt's model rules, both while
    // the calls are set and afterwards.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<_CallRecord> calls{call(c.flags, c.duration, kMay1)};
    model.setCalls(calls);
    EXPECT_EQ(text(model, 0, 0), QString::fromLatin1(c.flagText));
    EXPECT_TRUE(sameImage(decoration(model, 0), icon18(QStringLiteral(":/res/icons/") + QLatin1String(c.icon))));
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("+15550100"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("Ann"));
    EXPECT_EQ(text(model, 0, 3), QStringLiteral("1 May 2024 09:30:00"));
    // Column 4's tooltip shows the duration as minutes' and seconds'': for example, 125 seconds is
    // 2' 5'' and 3600 seconds is 60' 0''.
    EXPECT_EQ(text(model, 0, 4, {}, Qt::ToolTipRole), QString::fromLatin1(c.durationText));
}

INSTANTIATE_TEST_SUITE_P(Calls, CallRows,
                         ::testing::Values(CallCase{"incoming", 4, 125, "Incoming", "call_in.png", "2' 5''"},
                                           CallCase{"outgoing", 5, 59, "Outgoing", "call_out.png", "0' 59''"},
                                           CallCase{"blocked", 8, 3600, "Blocked", "call_err.png", "60' 0''"},
                                           CallCase{"unknownFlag", 0, 0, "Blocked", "call_err.png", "0' 0''"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ItemModelCall, NewestFirstInTheCallersListToo) {
    ItemModelCall model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The dates are May 1, May 3 and May 2, given in that order.
    QList<_CallRecord> calls{call(4, 1, kMay1, "1"), call(4, 1, kMay1.addDays(2), "3"), call(4, 1, kMay1.addDays(1), "2")};
    model.setCalls(calls);
    // setCalls sorts the caller's own list in place, so the list passed in now starts with the
    // newest call.
    EXPECT_EQ(calls[0].address, QStringLiteral("3"));
    EXPECT_EQ(calls[2].address, QStringLiteral("1"));
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("3"));
    EXPECT_EQ(text(model, 1, 1), QStringLiteral("2"));
    // Row backgrounds alternate: (250,250,250) on row 0 and white on row 1.
    EXPECT_EQ(background(model, 0), QColor(250, 250, 250));
    EXPECT_EQ(background(model, 1), QColor(255, 255, 255));
    EXPECT_EQ(model.calls.size(), 3);
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Duration"));
    model.removeNode(model.roots[0]);
    // Removing the first root twice takes out "3" and then "2", which leaves only the oldest call,
    // "1".
    model.removeNode(model.roots[0]);
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("1"));
    QList<_CallRecord> none;
    // An empty list clears the model.
    model.setCalls(none);
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
