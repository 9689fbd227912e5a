// The record list models: calls, notes, playlists, recordings, voicemail.
#include "shell/base/ItemModelCall.h"
#include "shell/base/ItemModelNotes.h"
#include "shell/base/ItemModelPlaylist.h"
#include "shell/base/ItemModelRecording.h"
#include "shell/base/ItemModelVoicemail.h"

#include "TestHelpers.h"
#include "tests/shell/ModelTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;

const QDateTime kMay1(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<_CallRecord> calls{call(c.flags, c.duration, kMay1)};
    model.setCalls(calls);
    EXPECT_EQ(text(model, 0, 0), QString::fromLatin1(c.flagText));
    EXPECT_TRUE(sameImage(decoration(model, 0), icon18(QStringLiteral(":/res/icons/") + QLatin1String(c.icon))));
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("+15550100"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("Ann"));
    EXPECT_EQ(text(model, 0, 3), QStringLiteral("1 May 2024 09:30:00"));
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
    QList<_CallRecord> calls{call(4, 1, kMay1, "1"), call(4, 1, kMay1.addDays(2), "3"), call(4, 1, kMay1.addDays(1), "2")};
    model.setCalls(calls);
    EXPECT_EQ(calls[0].address, QStringLiteral("3"));
    EXPECT_EQ(calls[2].address, QStringLiteral("1"));
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("3"));
    EXPECT_EQ(text(model, 1, 1), QStringLiteral("2"));
    EXPECT_EQ(background(model, 0), QColor(250, 250, 250));
    EXPECT_EQ(background(model, 1), QColor(255, 255, 255));
    EXPECT_EQ(model.calls.size(), 3);
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Duration"));
    model.removeNode(model.roots[0]);
    model.removeNode(model.roots[0]);
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("1"));
    QList<_CallRecord> none;
    model.setCalls(none);
    EXPECT_EQ(model.rowCount(), 0);
}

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
    model.setNotes(notes);
    EXPECT_EQ(notes[0].title, QStringLiteral("new"));
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("new"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("sum"));
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_TRUE(sameImage(decoration(model, 0), icon18(QStringLiteral(":/res/icons/file.png"))));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Modification Date"));
}

TEST(ItemModelPlaylist, SortedByNameIgnoringCaseOnACopy) {
    ItemModelPlaylist model;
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
    EXPECT_EQ(text(model, 2, 1), QStringLiteral("one, two"));
    EXPECT_EQ(text(model, 0, 1), QString());
    EXPECT_EQ(model.roots[2]->text, QStringLiteral("beta"));
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Members"));
}

TEST(ItemModelRecording, NameFromPathElseDate) {
    ItemModelRecording model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    _Recording withPath{kMay1, 42, QStringLiteral("Recordings/20240501 093000.m4a")};
    _Recording noPath{kMay1, 7, {}};
    model.setRecordings({withPath, noPath});
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("20240501 093000.m4a"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("42 s"));
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_EQ(text(model, 1, 1), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_EQ(background(model, 1), QColor(255, 255, 255));
}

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
    EXPECT_EQ(model.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 25));
    EXPECT_EQ(model.voicemails.size(), 2);
}

}  // namespace
