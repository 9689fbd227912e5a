// The media record list models: playlists, recordings, voicemail.
#include "ui/media/ItemModelPlaylist.h"
#include "ui/media/ItemModelRecording.h"
#include "ui/media/ItemModelVoicemail.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;

// A fixed UTC time, so the date text a recording without a path falls back to is the same on every
// machine: "1 May 2024 09:30:00".
const QDateTime kMay1(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

// The list is const and its first element is still "beta" after the call, so setPlaylists sorts
// its own copy. "alpha" and "Alpha" are equal when case is ignored, so rows 0 and 1 are only
// checked lowercased, leaving their relative order open.
TEST(ItemModelPlaylist, SortedByNameIgnoringCaseOnACopy) {
    ItemModelPlaylist model;
    // In Fatal mode the tester aborts the test on any breach of the item-model contract, including
    // the resets made by setPlaylists.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    _Playlist beta, alpha, Alpha;
    beta.name = QStringLiteral("beta");
    beta.members = {QStringLiteral("one"), QStringLiteral("two")};
    alpha.name = QStringLiteral("alpha");
    Alpha.name = QStringLiteral("Alpha");
    const QList<_Playlist> list{beta, alpha, Alpha};
    model.setPlaylists(list);
    EXPECT_EQ(list[0].name, QStringLiteral("beta"));
    EXPECT_EQ(text(model, 0, 0).toLower(), QStringLiteral("alpha"));
    EXPECT_EQ(text(model, 1, 0).toLower(), QStringLiteral("alpha"));
    EXPECT_EQ(text(model, 2, 0), QStringLiteral("beta"));
    // Members are joined with ", ". A playlist with no members, such as row 0, gives an empty
    // string.
    EXPECT_EQ(text(model, 2, 1), QStringLiteral("one, two"));
    EXPECT_EQ(text(model, 0, 1), QString());
    // roots holds the top-level nodes in row order, so index 2 is the node of row 2.
    EXPECT_EQ(model.roots[2]->text, QStringLiteral("beta"));
    // Only columns 0 and 1 have headers; asking for column 2 gives an invalid QVariant.
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Members"));
}

TEST(ItemModelRecording, NameFromPathElseDate) {
    ItemModelRecording model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With a path, column 0 shows only the part after the last '/', and column 2 shows the
    // duration as "<n> s".
    _Recording withPath{kMay1, 42, QStringLiteral("Recordings/20240501 093000.m4a")};
    // With no path, column 0 falls back to the formatted date, the same text as column 1.
    _Recording noPath{kMay1, 7, {}};
    model.setRecordings({withPath, noPath});
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("20240501 093000.m4a"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("42 s"));
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_EQ(text(model, 1, 1), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_EQ(background(model, 1), QColor(255, 255, 255));
}

// Voicemails keep the order they are given in: the earlier one stays in row 0 and the later one in
// row 1, with no sorting by date.
TEST(ItemModelVoicemail, RowsInTheGivenOrder) {
    ItemModelVoicemail model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    _Voicemail late, early;
    late.date = kMay1.addDays(1);
    late.fileName = QStringLiteral("2.amr");
    late.sender = QStringLiteral("+1555");
    late.duration = 31;
    early.date = kMay1;
    early.fileName = QStringLiteral("1.amr");
    model.setVoicemails({early, late});
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("1.amr"));
    EXPECT_EQ(text(model, 1, 2), QStringLiteral("+1555"));
    EXPECT_EQ(text(model, 1, 3), QStringLiteral("31 s"));
    // Every row asks for a height of 25 and leaves the width at 0.
    EXPECT_EQ(model.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 25));
    EXPECT_EQ(model.voicemails.size(), 2);
}

}  // namespace
