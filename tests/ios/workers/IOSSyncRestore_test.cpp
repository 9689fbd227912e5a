// Restores of notes, calendar events and contacts through the scripted
// synchronisation peer: batches, merges, remaps written back, cancel and
// failure mid-way.
#include "SyncFixture.h"
#include "core/Calendar.h"
#include "core/Note.h"
#include "ios/workers/IOSRestoreCalendarsThread.h"
#include "ios/workers/IOSRestoreContactsThread.h"
#include "ios/workers/IOSRestoreNotesThread.h"
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalNotesDb.h"

#include <QSemaphore>

#include <gtest/gtest.h>

using namespace syncfixture;

namespace {

// Tests the three restore workers through the scripted sync peer. Each test builds its inputs,
// scripts how the peer remaps ids or where it fails, runs the worker, then checks the
// SDMessageProcessChanges payloads the peer received, the cache and the message boxes. sent()
// polls until enough payloads arrive. runCancellingInBatchTwo holds the peer's answer to the
// second batch until the form is closed, which makes the cancel land mid-session.
_Note note(int i, const QString& content = QStringLiteral("body")) {
    _Note n;
    n.title = QStringLiteral("Note %1").arg(i);
    n.content = content;
    n.created = QDateTime(QDate(2013, 1, 1), QTime(8, 0).addSecs(i), Qt::UTC);
    n.modified = n.created;
    return n;
}

// Fixture for the restore tests, with helpers for reading what the device was sent.
class SyncRestore : public SyncFixture {
protected:
    // The records dictionaries the device was sent, in order.
    QList<CFType> sent(qsizetype atLeast) {
        QList<CFType> out;
        // Each poll rebuilds out from the full received list, so no payload is counted twice; the
        // records dictionary is element 2 of each message.
        testutil::waitUntil([&] {
            out.clear();
            for (const CFType& m : sync->received())
                if (fakedevicelink::nameOf(m) == QLatin1String("SDMessageProcessChanges"))
                    out.append(m.at(2));
            return out.size() >= atLeast;
        });
        return out;
    }
    // Entry count of each payload, for example {18, 20, 5}.
    static QList<int> sizes(const QList<CFType>& dicts) {
        QList<int> out;
        for (const CFType& d : dicts)
            out << d.dictionaryCount();
        return out;
    }
    // Keys in the order items() yields them.
    static QStringList keys(const CFType& dict) {
        QStringList out;
        for (const auto& item : dict.items())
            out << item.first;
        return out;
    }
    // Holds the device's answer to the second records message (batches of
    // 20) until the test cancelled the dialog.
    workerrun::Outcome runCancellingInBatchTwo(std::function<std::unique_ptr<QThread>(ProgressForm*)> make) {
        auto gate = std::make_shared<QSemaphore>();
        auto calls = std::make_shared<std::atomic<int>>(0);
        FakeSyncScript s;
        // The counter starts at zero, so the 21st remapped id, the first of batch two, blocks
        // until the gate is released. Every id is answered as "device-" plus the id.
        s.remap = [gate, calls](const QString& id) {
            if (calls->fetch_add(1) == 20)
                gate->acquire();
            return QStringLiteral("device-") + id;
        };
        sync->setScript(s);
        // Once two ProcessChanges messages have arrived, the form is closed first and only then is
        // the gate released; released earlier, batch two could finish before the cancel.
        return workerrun::run(make, [&](ProgressForm& form) {
            testutil::waitUntil(
                [&] { return sync->receivedNames().count(QStringLiteral("SDMessageProcessChanges")) >= 2; });
            form.done(0);
            gate->release();
        });
    }
};

// Notes 0 to 44, with note 3 already cached, one undated note and a second copy of note 5: 46
// inputs in all.
TEST_F(SyncRestore, NotesGoInBatchesOfTwentyAsHtml) {
    LocalNotesDb db(cache(QStringLiteral("notes.db")));
    db.saveNote(note(3));
    QList<_Note> notes;
    for (int i = 0; i < 45; ++i)
        notes << note(i);
    // Plain text is expected to go out HTML-escaped, with each newline turned into a br tag.
    notes[0].content = QStringLiteral("a < b\nc & d");
    // Content that is already a div is sent unchanged.
    notes[1].content = QStringLiteral("<div>kept</div>");
    notes[2].created = notes[2].modified = QDateTime();
    notes << note(5);  // a second copy of a note of this run
    play({});
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) { return std::make_unique<IOSRestoreNotesThread>(&device, &db, notes, f); });
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    // Waits until three records messages have arrived.
    const QList<CFType> dicts = sent(3);
    EXPECT_EQ(sizes(dicts), (QList<int>{18, 20, 5}));  // one undated, one known, one repeated
    // Temporary ids are negative and numbered within each batch, so batch three's fifth note is
    // Note/-5.
    EXPECT_EQ(keys(dicts.value(0)).first(), QStringLiteral("Note/-1"));
    EXPECT_EQ(keys(dicts.value(2)).last(), QStringLiteral("Note/-5"));
    const CFType first = dicts.value(0).value(QStringLiteral("Note/-1"));
    EXPECT_EQ(first.value(QStringLiteral("content")).toString(), QStringLiteral("a &lt; b<br>c &amp; d"));
    EXPECT_EQ(first.value(QStringLiteral("contentType")).toString(), QStringLiteral("text/html"));
    // Note 0 was created at 08:00 UTC.
    EXPECT_EQ(first.value(QStringLiteral("dateCreated")).toDateTimeInZone(QTimeZone::utc()).time(), QTime(8, 0));
    EXPECT_EQ(dicts.value(0).value(QStringLiteral("Note/-2")).value(QStringLiteral("content")).toString(),
              QStringLiteral("<div>kept</div>"));
    // Three finish messages, one for each batch's session.
    EXPECT_EQ(sync->receivedNames().count(QStringLiteral("SDMessageFinishSessionOnDevice")), 3);
    // Progress counts all 46 inputs, skipped ones included.
    EXPECT_EQ(out.texts.last(), QStringLiteral("Notes:46 / 46"));
    // 44 is the note cached beforehand plus the 43 that were sent.
    EXPECT_EQ(db.count(), 44);
}

// A cancel during batch two shows no box and leaves only batch one's 20 notes in the cache,
// although batch two had already been sent.
TEST_F(SyncRestore, NotesCancelledInTheSecondBatchKeepTheFirst) {
    LocalNotesDb db(cache(QStringLiteral("notes.db")));
    QList<_Note> notes;
    for (int i = 0; i < 45; ++i)
        notes << note(i);
    const workerrun::Outcome out = runCancellingInBatchTwo(
        [&](ProgressForm* f) { return std::make_unique<IOSRestoreNotesThread>(&device, &db, notes, f); });
    EXPECT_FALSE(out.succeeded);
    EXPECT_TRUE(out.boxes.isEmpty());
    EXPECT_EQ(sizes(sent(2)), (QList<int>{20, 20}));
    EXPECT_EQ(db.count(), 20);
}

TEST_F(SyncRestore, NotesOfAFailedBatchLeaveTheCache) {
    LocalNotesDb db(cache(QStringLiteral("notes.db")));
    QList<_Note> notes;
    for (int i = 0; i < 45; ++i)
        notes << note(i);
    FakeSyncScript s;
    // The peer answers the second ProcessChanges with invalid feedback.
    s.failProcessChangesAt = 2;
    sync->setScript(s);
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) { return std::make_unique<IOSRestoreNotesThread>(&device, &db, notes, f); });
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("invalid feedback after send SDMessageProcessChanges.")));
    // Notes from the failed batch are not cached; batch one's 20 remain.
    EXPECT_EQ(db.count(), 20);
}

// The cache holds calendars Work (1/7) and Home (1/3), plus event 0 in Home.
class CalendarRestore : public SyncRestore {
protected:
    void SetUp() override {
        SyncRestore::SetUp();
        db.insertCalendar(QStringLiteral("Work"), QStringLiteral("1/7"));
        db.insertCalendar(QStringLiteral("Home"), QStringLiteral("1/3"));
        _CalendarEvent known = event(0, QStringLiteral("Home"));
        db.insertEvent(0, known, nullptr);
    }
    // A one-hour event at 09:00 UTC on 2013-06-01, plus i days.
    static _CalendarEvent event(int i, const QString& calendar) {
        _CalendarEvent e;
        e.calendarName = calendar;
        e.summary = QStringLiteral("Event %1").arg(i);
        e.start = QDateTime(QDate(2013, 6, 1), QTime(9, 0), Qt::UTC).addDays(i);
        e.end = e.start.addSecs(3600);
        return e;
    }
    // Opened when the fixture is constructed, before SetUp runs.
    LocalCalendarsDb db{cache(QStringLiteral("calendars.db"))};
};

// Even events go to the unknown calendar "Elsewhere", odd ones to "Home".
TEST_F(CalendarRestore, EventsGoInBatchesOfTwentyWithTheirRecurrences) {
    QList<_CalendarEvent> events;
    for (int i = 0; i < 45; ++i)
        events << event(i, i % 2 ? QStringLiteral("Home") : QStringLiteral("Elsewhere"));
    events[1].summary = QStringLiteral("Meeting\nRoom 4\nSecond floor");
    events[1].rrule = QStringLiteral("FREQ=WEEKLY;INTERVAL=2");
    events[1].allDay = 1;
    // A rule without FREQ gets no recurrence record, so batch one's single recurrence belongs to
    // event 1.
    events[3].rrule = QStringLiteral("INTERVAL=2");
    // Event 5 has no start, so it is reported as undated rather than sent.
    events[5].start = QDateTime();
    // Event 0 goes to the first calendar by name, "Home", which holds it already.
    events << event(0, QStringLiteral("Home"));  // already in the cache
    FakeSyncScript s;
    // Event ids beginning "2/" are remapped with an "ev" prefix; every other id is answered with
    // an empty string.
    s.remap = [](const QString& id) { return id.startsWith(QLatin1String("2/")) ? QStringLiteral("ev") + id : QString(); };
    sync->setScript(s);
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) { return std::make_unique<IOSRestoreCalendarsThread>(&device, &db, events, f); });
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    const QList<CFType> dicts = sent(6);
    // Events, then their recurrences (sent even when there are none).
    EXPECT_EQ(sizes(dicts), (QList<int>{18, 1, 20, 0, 5, 0}));
    const QStringList firstKeys = keys(dicts.value(0));
    // Event 0 merged, so the first key belongs to the meeting.
    const CFType meeting = dicts.value(0).value(firstKeys.value(0));
    EXPECT_EQ(meeting.value(QStringLiteral("summary")).toString(), QStringLiteral("Meeting"));
    // The first line of the summary stays the summary; the remaining lines are joined with spaces
    // into the location.
    EXPECT_EQ(meeting.value(QStringLiteral("location")).toString(), QStringLiteral("Room 4 Second floor"));
    EXPECT_EQ(meeting.value(QStringLiteral("all day")).toInt(), 1);
    EXPECT_EQ(meeting.value(QStringLiteral("calendar")).at(0).toString(), QStringLiteral("1/3"));
    const CFType other = dicts.value(0).value(firstKeys.value(1));
    EXPECT_TRUE(other.value(QStringLiteral("all day")).isEmpty());
    EXPECT_TRUE(other.value(QStringLiteral("location")).isEmpty());
    EXPECT_EQ(other.value(QStringLiteral("calendar")).at(0).toString(), QStringLiteral("1/3"));  // "Home" < "Work"
    const CFType rule = dicts.value(1).value(keys(dicts.value(1)).value(0));
    // The recurrence's key is "5/" followed by its event's key without the event's two-character
    // prefix.
    EXPECT_EQ(keys(dicts.value(1)).value(0), QStringLiteral("5/") + firstKeys.value(0).mid(2));
    EXPECT_EQ(rule.value(QStringLiteral("frequency")).toString(), QStringLiteral("weekly"));
    EXPECT_EQ(rule.value(QStringLiteral("interval")).toInt(), 2);
    // The owner is the id the device gave the event, not the temporary one.
    EXPECT_EQ(rule.value(QStringLiteral("owner")).at(0).toString(), QStringLiteral("ev") + firstKeys.value(0));
    ASSERT_FALSE(out.boxes.isEmpty());
    EXPECT_EQ(out.boxes.last(), QStringLiteral("IDS_SUC_RESTORE_CALENDAR_EVENTS_43_MERGED_2<br/>IDS_IOS_EVENTS_WITHOUT_DATE_1"));
}

// With no calendar in the cache, the worker stops before sending any message.
TEST_F(SyncRestore, CalendarsNeedADeviceCalendar) {
    LocalCalendarsDb db(cache(QStringLiteral("calendars.db")));
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSRestoreCalendarsThread>(&device, &db, QList<_CalendarEvent>{_CalendarEvent{}}, f);
    });
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("IDS_NO_CALENDARS_IN_DEVICE")));
    EXPECT_TRUE(sync->receivedNames().isEmpty());
}

class ContactRestore : public SyncRestore {
protected:
    // A contact with a name entity and one phone of type 2.
    static pim::_Contact person(const QString& name, const QString& phone) {
        pim::_Contact c(0, QString(), name);
        pim::_Entity n;
        n.data.insert(QStringLiteral("data1"), name);
        n.data.insert(QStringLiteral("data2"), name);
        c.entities[pim::ENTITY_NAME] << n;
        pim::_Entity p;
        p.data.insert(QStringLiteral("data1"), phone);
        p.data.insert(QStringLiteral("data2"), 2);
        c.entities[pim::ENTITY_PHONE] << p;
        return c;
    }
    LocalContactsDb db{cache(QStringLiteral("contacts.db")),
                       QSharedPointer<AbsContactCombineRule>(new IOSContactCombineRule)};
};

// 25 contacts with one phone each: batches of 10, 10 and 5, each followed by a message carrying
// its phones.
TEST_F(ContactRestore, TwentyFiveContactsGoInBatchesOfTenWithIdsWrittenBack) {
    QList<pim::_Contact> contacts;
    for (int i = 0; i < 25; ++i)
        contacts << person(QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("555 %1").arg(i));
    // Numeric device ids for contacts, non-numeric ones for parts.
    FakeSyncScript s;
    // Temporary contact ids look like "-n" and become 1000+n; every other id gets a "p:" prefix.
    s.remap = [](const QString& id) {
        return id.startsWith(QLatin1Char('-')) ? QString::number(1000 + id.mid(1).toInt()) : QStringLiteral("p:") + id;
    };
    sync->setScript(s);
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) { return std::make_unique<IOSRestoreContactsThread>(&device, &db, contacts, f); });
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    const QList<CFType> dicts = sent(6);
    EXPECT_EQ(sizes(dicts), (QList<int>{10, 10, 10, 10, 5, 5}));
    EXPECT_EQ(sync->receivedNames().count(QStringLiteral("SDMessageFinishSessionOnDevice")), 3);
    EXPECT_TRUE(out.statuses.contains(QStringLiteral("IDS_SENDING_CONTACTS")));
    EXPECT_TRUE(out.texts.contains(QStringLiteral("Contacts: 1/25")));
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS").arg(25));

    const QList<pim::_Contact> stored = db.load();
    ASSERT_EQ(stored.size(), 25);
    const pim::_Contact& p = stored[0];
    // The written-back id shows the temporary id was the minus sign followed by the local row id.
    EXPECT_EQ(p.srcId, QString::number(1000 + p.id));
    // Part keys embed the contact's already remapped device id, so the contacts must be answered
    // before their parts are sent.
    const QString partKey = QStringLiteral("3/%1/-%2").arg(p.srcId).arg(p.entities[pim::ENTITY_PHONE].value(0).id);
    EXPECT_TRUE(keys(dicts.value(1)).contains(partKey)) << keys(dicts.value(1)).join(QLatin1Char(' ')).toStdString();
    // The part's remapped id is written back to the phone entity.
    EXPECT_EQ(p.entities[pim::ENTITY_PHONE].value(0).srcId, QStringLiteral("p:") + partKey);
}

TEST_F(ContactRestore, MergedContactsSendOnlyWhatChanged) {
    // Cached Ann with device id 77 and phone 111. Of the inputs, one is identical, one adds phone
    // 222 and one adds a note.
    pim::_Contact known = person(QStringLiteral("Ann"), QStringLiteral("111"));
    known.srcId = QStringLiteral("77");
    db.mergeContact(known, known, nullptr);
    db.updateContactSrcId(known.id, QStringLiteral("77"));
    pim::_Contact same = person(QStringLiteral("Ann"), QStringLiteral("111"));
    pim::_Contact newPhone = person(QStringLiteral("Ann"), QStringLiteral("222"));
    pim::_Contact withNote = person(QStringLiteral("Ann"), QStringLiteral("111"));
    pim::_Entity note;
    note.data.insert(QStringLiteral("data1"), QStringLiteral("likes tea"));
    withNote.entities[pim::ENTITY_NOTE] << note;
    play({});
    const QList<pim::_Contact> contacts{same, newPhone, withNote};
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) { return std::make_unique<IOSRestoreContactsThread>(&device, &db, contacts, f); });
    ASSERT_TRUE(out.succeeded);
    const QList<CFType> dicts = sent(2);
    ASSERT_EQ(dicts.size(), 2);
    // The Contact record goes under the device's id and carries the merged note.
    EXPECT_EQ(keys(dicts[0]), QStringList{"77"});
    EXPECT_EQ(dicts[0].value(QStringLiteral("77")).value(QStringLiteral("notes")).toString(), QStringLiteral("likes tea"));
    ASSERT_EQ(dicts[1].dictionaryCount(), 1);
    EXPECT_TRUE(keys(dicts[1])[0].startsWith(QStringLiteral("3/77/-")));
    // No contacts count as transferred; all three count as merged.
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS_MERGED_%2").arg(0).arg(3));
}

// An empty list reports success with a count of 0 and opens no session with the device.
TEST_F(ContactRestore, AnEmptyListOpensNoSession) {
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSRestoreContactsThread>(&device, &db, QList<pim::_Contact>{}, f);
    });
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS").arg(0));
    EXPECT_TRUE(sync->receivedNames().isEmpty());
}

}  // namespace
