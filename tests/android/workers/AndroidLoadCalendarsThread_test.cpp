// The calendars loader against the simulated app.
#include "android/workers/AndroidLoadCalendarsThread.h"

#include "LoaderHarness.h"
#include "TestHelpers.h"

#include "localdb/LocalCalendarsDb.h"

#include <QFile>

using loadertest::b64;
using loadertest::Outcome;

namespace {

// Builds a calendar line: the id, two empty fields, then the b64 name.
QByteArray calendar(int id, const QString& name) { return "$calendar:" + QByteArray::number(id) + ",,," + b64(name); }

// Builds a full event line with nine fields: id, calendar id, start, end one hour later, time
// zone, summary, description, an all-day flag of 1 and a weekly rule. The last three text fields
// are b64-encoded like the others.
QByteArray event(int id, int calendarId, qint64 start, const QString& summary) {
    return "$event:" + QByteArray::number(id) + "," + QByteArray::number(calendarId) + "," +
           QByteArray::number(start) + "," + QByteArray::number(start + 3600) + "," + b64("Europe/Oslo") + "," +
           b64(summary) + "," + b64("notes") + ",1," + b64("FREQ=WEEKLY");
}

// Builds a reminder line: its id, the id of the event it belongs to, the minutes, and a trailing
// 1.
QByteArray reminder(int id, int eventId, int minutes) {
    return "$reminder:" + QByteArray::number(id) + "," + QByteArray::number(eventId) + "," +
           QByteArray::number(minutes) + ",1";
}

class CalendarsLoad : public loadertest::LoaderTest {
protected:
    // Runs the loader, then records whether the cache file exists before db.load() touches it.
    // That way cacheWritten reflects only what the loader did.
    Outcome load() {
        LocalCalendarsDb db(cachePath(QStringLiteral("calendars.db")));
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadCalendarsThread thread(&device, &db, &form, nullptr);
        const Outcome run = loadertest::runLoader(form, thread);
        cacheWritten = QFile::exists(db.filePath());
        stored = db.load();
        return run;
    }
    QList<_Calendar> stored;
    bool cacheWritten = false;
};

// Children arrive before their parents, and across batches: reminder 100 names event 11, which
// comes in the second batch, and events 10 and 11 precede or follow calendar 1. The loader still
// attaches every one. Reminder 102 names the absent event 99 and is dropped, and event 20 stops
// after its description.
TEST_F(CalendarsLoad, KeepsEventsAndRemindersThatComeBeforeTheirParents) {
    serve(QStringLiteral("calendars"),
          {{},
           "$count:2,3,3",
           {{reminder(100, 11, 15), event(10, 1, 1357034400, "Dentist"), calendar(1, "Personal"),
             reminder(101, 10, 30)},
            {event(11, 1, 1357120800, "Planning"), calendar(2, "Work"),
             "$event:20,2,1357200000,1357203600," + b64("UTC") + "," + b64("Review") + "," + b64("seven fields"),
             reminder(102, 99, 5)}}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    // Each of the two batches is acknowledged, then the goodbye follows.
    EXPECT_EQ(received(QStringLiteral("calendars"), 3), (QStringList{"$batch:", "$batch:", "$bye:"}));
    // Progress before every line, with the dialog's own text.
    ASSERT_FALSE(run.steps.isEmpty());
    EXPECT_EQ(run.steps.last(), (loadertest::Step{100, "Progress:100%"}));

    // Calendars are stored in the order they arrived, so Personal (id 1) comes before Work (id 2).
    ASSERT_EQ(stored.size(), 2);
    const _Calendar& personal = stored[0];
    EXPECT_EQ(personal.name, QStringLiteral("Personal"));
    ASSERT_EQ(personal.events.size(), 2);
    // Events are keyed by summary because the test does not fix their order inside a calendar.
    QMap<QString, _CalendarEvent> events;
    for (const _CalendarEvent& e : personal.events)
        events.insert(e.summary, e);
    // Dentist starts at 1357034400, 10:00 UTC, and carries the all-day flag 1, so the start and
    // end below are cut to whole days.
    const _CalendarEvent dentist = events.value(QStringLiteral("Dentist"));
    // All-day: midnight UTC of its day (1 January 2013) and the midnight after.
    EXPECT_EQ(dentist.start.toSecsSinceEpoch(), 1356998400);
    EXPECT_EQ(dentist.end.toSecsSinceEpoch(), 1357084800);
    EXPECT_EQ(dentist.tz, QStringLiteral("Europe/Oslo"));
    EXPECT_EQ(dentist.description, QStringLiteral("notes"));
    EXPECT_EQ(dentist.allDay, 1);
    EXPECT_EQ(dentist.rrule, QStringLiteral("FREQ=WEEKLY"));
    ASSERT_EQ(dentist.reminders.size(), 1);
    EXPECT_EQ(dentist.reminders[0].minutes, 30);
    // Planning receives reminder 100 even though that reminder came one batch before Planning
    // itself.
    ASSERT_EQ(events.value(QStringLiteral("Planning")).reminders.size(), 1);
    EXPECT_EQ(events.value(QStringLiteral("Planning")).reminders[0].minutes, 15);

    const _Calendar& work = stored[1];
    ASSERT_EQ(work.events.size(), 1);
    // Event 20's line ends after seven fields, so its all-day flag reads 0 and its rule is empty.
    EXPECT_EQ(work.events[0].allDay, 0);
    EXPECT_EQ(work.events[0].rrule, QString());
    EXPECT_TRUE(work.events[0].reminders.isEmpty());  // its reminder named another event
}

TEST_F(CalendarsLoad, SamplePhone) {
    const auto sample = samplePhone(3);
    EXPECT_EQ(load().result, 1);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].name, QStringLiteral("Personal"));
    EXPECT_EQ(stored[0].events.size(), 2);
    EXPECT_EQ(stored[1].events.size(), 1);
    for (const _Calendar& c : stored)
        for (const _CalendarEvent& e : c.events)
            EXPECT_EQ(e.reminders.size(), 1) << e.summary.toStdString();
}

// "Home" and "HOME" end up as one calendar. Event 21 starts at the same second as event 10, and
// its summary's first line is "A", so only two events remain: "A" and "B".
TEST_F(CalendarsLoad, MatchingNamesShareACalendarAndDuplicatesAreStoredOnce) {
    serve(QStringLiteral("calendars"),
          {{},
           "$count:2,3",
           {{calendar(1, "Home"), calendar(2, "HOME"), event(10, 1, 1000, "A"), event(20, 2, 2000, "B"),
             event(21, 2, 1000, "A\nsecond line")}}});
    EXPECT_EQ(load().result, 1);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].events.size(), 2);
}

// The count line announces nothing, and each of the last three lines stops short of its full field
// list. Only the named calendar "Empty" is stored, even though it has no events.
TEST_F(CalendarsLoad, ACalendarWithoutEventsAndShortLines) {
    serve(QStringLiteral("calendars"),
          {{}, "$count:", {{calendar(1, "Empty"), "$calendar:2,,", "$event:5", "$reminder:1,2,3"}}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.steps.isEmpty() || run.steps.last().percent == 0);  // nothing announced: the bar stays
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("Empty"));
}

// A call line in a calendars batch fails with result 0. Note that the listed command names
// "$event" and "$reminder" carry no colon in this text.
TEST_F(CalendarsLoad, ForeignLineFailsBeforeAnythingIsWritten) {
    serve(QStringLiteral("calendars"), {{}, "$count:2", {{calendar(1, "A"), "$call:1"}}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    const QString text = QStringLiteral("invalid command($end:,$calendar:,$event,$reminder), $call:1");
    EXPECT_TRUE(run.boxes[0].contains(text));
    EXPECT_TRUE(receivedUntil(QStringLiteral("calendars"), QStringLiteral("$error:") + QString::fromLatin1(b64(text)))
                    .contains(QStringLiteral("$error:") + QString::fromLatin1(b64(text))));
    // The failure comes before any write, so the cache file is never created.
    EXPECT_FALSE(cacheWritten);
}

}  // namespace
