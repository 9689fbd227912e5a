// Item lines of the restore services: fields, type words and empty texts.
#include "android/restorelines.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Encodes the raw bytes of the C string, with no UTF-8 conversion; it is used here only for ASCII
// text.
QString b64(const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); }

// A call line is date,word,address,person,duration; here the address and person are empty and
// duration is 0. Flags 5, 8 and 4 map to outgoing, rejected and incoming, and any other value (0,
// 1, 9) to missed.
TEST(RestoreLines, CallTypeWords) {
    const struct {
        qint32 flags;
        const char* word;
    } cases[] = {{5, "outgoing"}, {8, "rejected"}, {4, "incoming"}, {0, "missed"}, {1, "missed"}, {9, "missed"}};
    for (const auto& c : cases) {
        _CallRecord call;
        call.flags = c.flags;
        call.date = QDateTime::fromSecsSinceEpoch(7, Qt::UTC);
        EXPECT_EQ(restorelines::call(call), QStringLiteral("7,%1,,0").arg(QLatin1String(c.word))) << c.flags;
    }
}

TEST(RestoreLines, DatesAreWholeSecondsAndZeroWhenInvalid) {
    _CallRecord call;
    // -1500 ms gives -1 second, not -2, because the date is cut toward zero.
    call.date = QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC);  // truncated toward zero
    EXPECT_TRUE(restorelines::call(call).startsWith(QLatin1String("-1,")));
    call.date = QDateTime();
    EXPECT_TRUE(restorelines::call(call).startsWith(QLatin1String("0,")));
}

// An event line holds the base64 calendar name, start and end in seconds, base64 time zone and
// summary, an empty field, "0", and the base64 rule. For this one-reminder event it ends with "1".
// A reminder line is minutes,method. An invalid end is written as "0".
TEST(RestoreLines, EventWithOneReminder) {
    _CalendarEvent e;
    e.calendarName = QStringLiteral("Work");
    e.start = QDateTime::fromSecsSinceEpoch(600, Qt::UTC);
    e.end = QDateTime::fromSecsSinceEpoch(4200, Qt::UTC);
    e.tz = QStringLiteral("UTC");
    e.summary = QStringLiteral("Stand-up");
    e.rrule = QStringLiteral("FREQ=DAILY");
    _CalendarReminder r;
    r.minutes = 15;
    r.method = 1;
    e.reminders << r;
    EXPECT_EQ(restorelines::event(e), QStringList({b64("Work"), "600", "4200", b64("UTC"), b64("Stand-up"), "", "0",
                                                   b64("FREQ=DAILY"), "1"})
                                          .join(QLatin1Char(',')));
    EXPECT_EQ(restorelines::reminder(r), QStringLiteral("15,1"));
    e.end = QDateTime();
    EXPECT_EQ(restorelines::event(e).section(QLatin1Char(','), 2, 2), QStringLiteral("0"));
}

// A bookmark is its base64 UTF-8 title and an empty URL field. A playlist joins its members with
// '/' before base64, the form parsePlaylist splits apart again.
TEST(RestoreLines, BookmarkAndPlaylist) {
    _Bookmark b(nullptr, 0, QStringLiteral("Küche"), QString(), 0, QString());
    EXPECT_EQ(restorelines::bookmark(b), QString::fromLatin1(QStringLiteral("Küche").toUtf8().toBase64()) + ",");
    _Playlist p;
    p.name = QStringLiteral("Road");
    p.members = QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    EXPECT_EQ(restorelines::playlist(p), b64("Road") + "," + b64("a.mp3/b.mp3"));
}

}  // namespace
