// Item lines of the backup services turned into records.
#include "android/backuplines.h"

#include "TestHelpers.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Turns text into base64 of its UTF-8 bytes, the form the cases below give the text fields of a
// line.
QString b64(const QString& s) { return QString::fromLatin1(s.toUtf8().toBase64()); }

// One call line and the record expected from it; fields is comma-joined and split before parsing,
// and seconds is the expected date in seconds since 1970.
struct LineCase {
    const char* name;
    QString fields;
    qint64 seconds;
    int flags;
    QString address, person;
    int duration;
};

class CallLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CallLine, BecomesACallRecord) {
    const LineCase& c = GetParam();
    const _CallRecord r = backuplines::parseCall(c.fields.split(QLatin1Char(',')));
    EXPECT_EQ(r.date.toSecsSinceEpoch(), c.seconds);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.person, c.person);
    EXPECT_EQ(r.duration, c.duration);
}

// The number holds a non-ASCII character, so this case passes only if the field is decoded as
// UTF-8 rather than Latin-1.
const QString kAnna = b64(QStringLiteral("Anna"));
const QString kNumber = b64(QStringLiteral(u"+49 \u00FC 1"));

// The cases pin the word-to-flags mapping: outgoing 5, incoming 4, and both missed and rejected 8.
// Any other word, including "Incoming" with a capital, gives 0. A field that is not a number
// becomes 0, missing fields leave defaults, and fields after the fifth are not read.
INSTANTIATE_TEST_SUITE_P(
    Fields, CallLine,
    ::testing::Values(
        LineCase{"outgoing", QStringLiteral("100,outgoing,%1,%2,5").arg(kNumber, kAnna), 100, 5,
                 QStringLiteral(u"+49 \u00FC 1"), QStringLiteral("Anna"), 5},
        LineCase{"missed", QStringLiteral("100,missed,,,0"), 100, 8, {}, {}, 0},
        LineCase{"rejected", QStringLiteral("100,rejected,,,0"), 100, 8, {}, {}, 0},
        LineCase{"wordInOtherCase", QStringLiteral("100,Incoming"), 100, 0, {}, {}, 0},
        LineCase{"onlyADate", QStringLiteral("100"), 100, 0, {}, {}, 0},
        LineCase{"emptyName", QStringLiteral("100,incoming,%1,,7").arg(kNumber), 100, 4,
                 QStringLiteral(u"+49 \u00FC 1"), {}, 7},
        LineCase{"notNumbers", QStringLiteral("soon,incoming,,,long"), 0, 4, {}, {}, 0},
        LineCase{"extraFieldsIgnored", QStringLiteral("100,incoming,,,3,x,y"), 100, 4, {}, {}, 3}),
    [](const auto& i) { return std::string(i.param.name); });

// orderIndex is only 32 bits while srcId keeps the id as text, so the two can disagree for large
// ids.
struct BookmarkCase {
    const char* name;
    QString fields;
    QString title, url;
    qint32 orderIndex;
    QString srcId;
};

class BookmarkLine : public ::testing::TestWithParam<BookmarkCase> {};

// Whatever the fields hold, the parsed bookmark has no parent and type 0.
TEST_P(BookmarkLine, BecomesATopLevelBookmark) {
    const BookmarkCase& c = GetParam();
    const auto b = backuplines::parseBookmark(c.fields.split(QLatin1Char(',')));
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->type, 0);
    EXPECT_EQ(b->title, c.title);
    EXPECT_EQ(b->url, c.url);
    EXPECT_EQ(b->orderIndex, c.orderIndex);
    EXPECT_EQ(b->srcId, c.srcId);
}

// 4294967301 is 2^32 + 5, so orderIndex keeps only the low 32 bits (5) while srcId keeps all of
// it. srcId is the parsed number written back, which is why an empty field gives "0" rather than
// "".
INSTANTIATE_TEST_SUITE_P(
    Fields, BookmarkLine,
    ::testing::Values(BookmarkCase{"full", "9," + b64("T") + "," + b64("https://x/"), "T", "https://x/", 9, "9"},
                      // 2^32 + 5
                      BookmarkCase{"idBeyond32Bits", "4294967301", "", "", 5, "4294967301"},
                      BookmarkCase{"empty", "", "", "", 0, "0"}),
    [](const auto& i) { return std::string(i.param.name); });

// The numbers after "$count:" are added in 64 bits: 3+120+40 = 163. Spaces around a number are
// accepted and a non-number counts as 0, so " 3 ,x,4" gives 7. Two int32 maxima give 4294967294
// with no wrap.
TEST(CalendarCount, SumsItsNumbers) {
    EXPECT_EQ(backuplines::calendarTotal(QStringLiteral("$count:3,120,40")), 163);
    EXPECT_EQ(backuplines::calendarTotal(QStringLiteral("$count:")), 0);
    EXPECT_EQ(backuplines::calendarTotal(QStringLiteral("$count: 3 ,x,4")), 7);
    EXPECT_EQ(backuplines::calendarTotal(QStringLiteral("$count:2147483647,2147483647")), 4294967294);
}

// The third field is decoded and then split on '/'. A name containing '/' therefore becomes
// several members, and a trailing comma gives one empty member. A non-numeric id becomes 0.
TEST(PlaylistLine, MissingFieldsAndEmptyMembers) {
    const struct {
        QString fields;
        qint64 id;
        QString name;
        QStringList members;
    } cases[] = {
        {"7", 7, "", {}},
        {"7," + b64("Road"), 7, "Road", {}},
        {"7," + b64("Road") + ",", 7, "Road", {""}},  // the split keeps empty parts
        {"x," + b64("Road") + "," + b64("a.mp3"), 0, "Road", {"a.mp3"}},
        {"7," + b64("Road") + "," + b64("AC/DC.mp3/b.mp3"), 7, "Road", {"AC", "DC.mp3", "b.mp3"}},
    };
    for (const auto& c : cases) {
        const _Playlist p = backuplines::parsePlaylist(c.fields.split(QLatin1Char(',')));
        EXPECT_EQ(p.id, c.id) << c.fields.toStdString();
        EXPECT_EQ(p.name, c.name) << c.fields.toStdString();
        EXPECT_EQ(p.members, c.members) << c.fields.toStdString();
    }
}

}  // namespace
