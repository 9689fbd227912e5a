// The notes list model.
#include "ui/pim/ItemModelNotes.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;

// A fixed UTC time gives a known date text to compare.
const QDateTime kMay1(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

TEST(ItemModelNotes, NewestModifiedFirst) {
    ItemModelNotes model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    _Note older, newer;
    older.modified = kMay1;
    older.title = QStringLiteral("old");
    newer.modified = kMay1.addDays(1);
    newer.title = QStringLiteral("new");
    newer.summary = QStringLiteral("sum");
    QList<_Note> notes{older, newer};
    // setNotes sorts the caller's list in place, newest modified first, as the check on notes[0]
    // shows.
    model.setNotes(notes);
    EXPECT_EQ(notes[0].title, QStringLiteral("new"));
    // Column 0 holds the date, column 1 the title and column 2 the summary.
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("new"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("sum"));
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_TRUE(sameImage(decoration(model, 0), icon18(QStringLiteral(":/res/icons/file.png"))));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Modification Date"));
}

}  // namespace
