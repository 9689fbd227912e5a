// The four loaders that mirror a device's contacts, calendars, bookmarks and
// notes into its cache through the scripted synchronisation peer.
#include "SyncFixture.h"
#include "core/Bookmark.h"
#include "core/Calendar.h"
#include "core/Note.h"
#include "ios/workers/IOSLoadBookmarksThread.h"
#include "ios/workers/bookmarktree.h"
#include "ios/workers/IOSLoadCalendarsThread.h"
#include "ios/workers/IOSLoadContactsThread.h"
#include "ios/workers/IOSLoadNotesThread.h"
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalNotesDb.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace syncfixture;

namespace {

// Tests the four iOS load workers against a scripted sync peer. Most tests queue record batches
// with play(), run a worker through workerrun::run with a progress form, and then check the cache
// database, the status lines, the message boxes and the messages the peer heard. The contacts,
// calendars and notes tests send parts or owners a batch before the records they point at, so each
// loader must join records only after the last batch. recurrenceRule and buildBookmarkTree are
// also tested directly, without the peer.
const QString kContact = QStringLiteral("com.apple.contacts.Contact");

// Adds two helpers to the sync fixture: one opens the contacts cache, the other runs a worker over
// the fixture's device.
class SyncLoad : public SyncFixture {
protected:
    // Each call opens a new handle on the same contacts.db in the fixture's cache, with the iOS
    // combine rule. This is why a test can write through one handle in a scope and read through a
    // second one.
    LocalContactsDb contactsDb() {
        return LocalContactsDb(cache(QStringLiteral("contacts.db")),
                               QSharedPointer<AbsContactCombineRule>(new IOSContactCombineRule));
    }
    // The worker is built inside workerrun::run by the factory, from the fixture's device, db and
    // the run's form, so db must outlive the whole run.
    template <class Thread, class Db>
    workerrun::Outcome load(Db* db) {
        return workerrun::run([&](ProgressForm* f) { return std::make_unique<Thread>(&device, db, f); });
    }
};

// Collects the key field of each entity in row order. For example, two phone entities give two
// strings.
QStringList texts(const QList<pim::_Entity>& rows, const char* key = "data1") {
    QStringList out;
    for (const pim::_Entity& e : rows)
        out << e.text(QLatin1String(key));
    return out;
}

// p1 lists both c1 and c2, and it arrives a batch before either contact. x1 points at a contact
// that is never sent.
TEST_F(SyncLoad, ContactsKeepEveryKeyAndPartsInAnyOrder) {
    play({
        batch({{"p1", record(QStringLiteral("com.apple.contacts.Phone Number"),
                             {{"value", str("+44 20 1")}, {"type", str("mobile")}, {"contact", array({"c1", "c2"})}})},
               {"e1", record(QStringLiteral("com.apple.contacts.Email Address"),
                             {{"value", str("ann@example.org")}, {"type", str("Work")}, {"contact", array({"c1"})}})},
               {"x1", record(QStringLiteral("com.apple.contacts.Phone Number"),
                             {{"value", str("lost")}, {"contact", array({"never-sent"})}})}}),
        batch({{"c1", record(kContact, {{"first name", str("Ann")}, {"last name", str("Lee")},
                                        {"nickname", str("Annie")}, {"job title", str("Chef")},
                                        {"birthday", gmt("1980-02-29T00:00:00Z")}, {"image", str("no data")},
                                        {"notes", str("<b>&</b>")}})},
               {"c2", record(kContact, {{"company name", str("Acme")}})},
               {"u1", record(QStringLiteral("com.apple.contacts.URL"),
                             {{"value", str("https://a.example")}, {"type", str("home page")}, {"contact", array({"c1"})}})},
               {"n1", record(QStringLiteral("com.apple.contacts.Note"), {{"contact", array({"c1"})}})}}),
    });
    // Opened after play(), so the loader writes into this handle's file.
    LocalContactsDb db = contactsDb();
    const workerrun::Outcome out = load<IOSLoadContactsThread>(&db);
    // On failure, the message prints every box the run showed.
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(out.statuses.contains(QStringLiteral("IDS_LOADING_IOS_DEVICE_CONTACTS")));

    // The test expects exactly two contacts, with the nameless Acme row first.
    const QList<pim::_Contact> all = db.load();
    ASSERT_EQ(all.size(), 2);
    const pim::_Contact& acme = all[0];
    const pim::_Contact& ann = all[1];
    EXPECT_EQ(ann.fullName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(ann.srcId, QStringLiteral("c1"));
    // c2 carries only a company name, so the full name stays empty.
    EXPECT_EQ(acme.fullName, QString());
    EXPECT_EQ(texts(ann.entities[pim::ENTITY_NICKNAME]), QStringList{"Annie"});
    // The job title is stored in the organization entity's data4, not data1.
    EXPECT_EQ(texts(ann.entities[pim::ENTITY_ORGANIZATION], "data4"), QStringList{"Chef"});
    // The birthday becomes an event whose text is the ISO time without a zone suffix.
    EXPECT_EQ(texts(ann.entities[pim::ENTITY_EVENT]), QStringList{"1980-02-29T00:00:00"});
    EXPECT_EQ(ann.entities[pim::ENTITY_PHOTO].size(), 1);
    // The image value is the string "no data", which yields a photo entity whose data15 bytes are
    // empty.
    EXPECT_TRUE(ann.entities[pim::ENTITY_PHOTO].value(0).data.value(QStringLiteral("data15")).toByteArray().isEmpty());
    // Notes text is stored verbatim, markup and ampersand included.
    EXPECT_EQ(texts(ann.entities[pim::ENTITY_NOTE]), QStringList{"<b>&</b>"});
    // The phone came a batch before both its contacts and names both.
    EXPECT_EQ(texts(ann.entities[pim::ENTITY_PHONE]), QStringList{"+44 20 1"});
    // Because p1 lists both contacts, each contact gets its own copy of the phone.
    EXPECT_EQ(texts(acme.entities[pim::ENTITY_PHONE]), QStringList{"+44 20 1"});
    // The part's record id is kept as the entity's srcId.
    EXPECT_EQ(ann.entities[pim::ENTITY_PHONE].value(0).srcId, QStringLiteral("p1"));
    // "mobile" maps to type code 2.
    EXPECT_EQ(pim::typeCode(ann.entities[pim::ENTITY_PHONE].value(0).data.value(QStringLiteral("data2"))), 2);
    // "Work" is not the word "work": no type code.
    ASSERT_EQ(ann.entities[pim::ENTITY_EMAIL].size(), 1);
    EXPECT_TRUE(ann.entities[pim::ENTITY_EMAIL][0].text(QStringLiteral("data2")).isEmpty());
    // "home page" maps to website type code 1.
    EXPECT_EQ(pim::typeCode(ann.entities[pim::ENTITY_WEBSITE].value(0).data.value(QStringLiteral("data2"))), 1);
    EXPECT_EQ(db.count(), 2);

    // A load is a session without a finish: the device's data stays.
    const QStringList names = heard(4);
    // After the sync request and the request for all records, there is one acknowledgement for
    // each of the two batches.
    EXPECT_EQ(names, (QStringList{"SDMessageSyncDataClassWithDevice", "SDMessageGetAllRecordsFromDevice",
                                  "SDMessageAcknowledgeChangesFromDevice", "SDMessageAcknowledgeChangesFromDevice"}));
    const CFType tethered = backend->domain(kUdid, QStringLiteral("com.apple.mobile.tethered_sync"));
    // The default of true makes a missing DisableTethered key fail the check as well.
    EXPECT_FALSE(tethered.value(QStringLiteral("Contacts")).value(QStringLiteral("DisableTethered")).toBool(true));
}

// A contact cached before the load must be gone after a load from a device with no records, so a
// load replaces the cache rather than merging into it.
TEST_F(SyncLoad, EmptyDeviceRebuildsAnEmptyCache) {
    {
        LocalContactsDb db = contactsDb();
        pim::_Contact old(0, QStringLiteral("old"), QStringLiteral("Old"));
        db.insertContact(old);
    }
    // No batches at all: the peer answers with no records.
    play({});
    LocalContactsDb db = contactsDb();
    EXPECT_TRUE(load<IOSLoadContactsThread>(&db).succeeded);
    EXPECT_EQ(db.count(), 0);
}

// The peer refuses the data class, so the load fails and the note saved beforehand must still be
// there.
TEST_F(SyncLoad, RefusedSessionLeavesTheCacheAsItWas) {
    {
        LocalNotesDb db(cache(QStringLiteral("notes.db")));
        _Note n;
        n.title = QStringLiteral("kept");
        db.saveNote(n);
    }
    FakeSyncScript s;
    s.dataClassAnswer = QStringLiteral("SDMessageRefuseToSyncDataClassWithComputer");
    // Only the data-class answer is scripted, and the same script stays in force for the bookmarks
    // run below.
    sync->setScript(s);
    LocalNotesDb notes(cache(QStringLiteral("notes.db")));
    const workerrun::Outcome out = load<IOSLoadNotesThread>(&notes);
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("invalid feedback after send SDMessageSyncDataClassWithDevice.")))
        << out.boxes[0].toStdString();
    // The device's reply is quoted escaped once: the box shows rich text.
    EXPECT_TRUE(out.boxes[0].contains(QLatin1String("[&quot;SDMessageRefuseToSyncDataClassWithComputer&quot;")))
        << out.boxes[0].toStdString();
    // The refused load did not clear the cache.
    EXPECT_EQ(notes.count(), 1);

    LocalBookmarkDb bookmarks(cache(QStringLiteral("bookmarks.db")));
    const workerrun::Outcome b = load<IOSLoadBookmarksThread>(&bookmarks);
    ASSERT_EQ(b.boxes.size(), 1);
    // The bookmarks loader words the same refusal with its own prefix.
    EXPECT_TRUE(b.boxes[0].contains(QStringLiteral("create bookmarks DB error. invalid feedback")));
}

// Table of frequency and interval pairs. Frequency is matched without regard to case and
// upper-cased in the rule. INTERVAL is appended only when the interval is above zero. An unknown
// or empty frequency gives an empty rule, so "Weekly", 0 gives FREQ=WEEKLY and "hourly", 3 gives
// an empty rule.
TEST(CalendarRule, FrequencyAndInterval) {
    const struct {
        const char* frequency;
        int interval;
        const char* rule;
    } cases[] = {
        {"weekly", 2, "FREQ=WEEKLY;INTERVAL=2"}, {"weekly", 1, "FREQ=WEEKLY;INTERVAL=1"},
        {"Weekly", 0, "FREQ=WEEKLY"},            {"DAILY", -1, "FREQ=DAILY"},
        {"monthly", 0, "FREQ=MONTHLY"},          {"yearly", 3, "FREQ=YEARLY;INTERVAL=3"},
        {"hourly", 3, ""},                       {"", 0, ""},
    };
    // The streamed pair names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(IOSLoadCalendarsThread::recurrenceRule(QLatin1String(c.frequency), c.interval),
                  QLatin1String(c.rule))
            << c.frequency << " " << c.interval;
}

TEST_F(SyncLoad, CalendarsJoinEventsRulesAndCalendarsAfterTheLastRecord) {
    // Builds an event record with a calendar, a summary and a one-hour slot from 10:00 GMT. Each
    // entry of more is set afterwards and replaces a default with the same key.
    auto event = [](const char* calendar, const char* summary, Values more = {}) {
        CFType e = record(QStringLiteral("com.apple.calendars.Event"),
                          {{"calendar", array({QLatin1String(calendar)})}, {"summary", str(QLatin1String(summary))},
                           {"start date", gmt("2013-05-06T10:00:00Z")}, {"end date", gmt("2013-05-06T11:00:00Z")}});
        for (const auto& [key, value] : more)
            e.set(QString::fromUtf8(key), value);
        return e;
    };
    // Events 2/10 and 2/11 and the recurrences 5/1 and 5/2 come a batch before their calendars.
    // 2/12 points at calendar 1/9, which is never sent, and 5/2 has a frequency the rule table
    // does not know.
    play({
        batch({{"2/10", event("1/1", "Lunch", {{"location", str("Café")}, {"start date.timezone", str("Europe/Paris")}})},
               {"2/11", event("1/2", "", {{"location", str("Room 4")}, {"floatingOffset", num(3600)},
                                          {"start date.timezone", str("America/New_York")}})},
               {"2/12", event("1/9", "Orphan")},
               {"5/1", record(QString(), {{"owner", array({"2/10"})}, {"frequency", str("weekly")}, {"interval", num(2)}})},
               {"5/2", record(QString(), {{"owner", array({"2/11"})}, {"frequency", str("often")}, {"interval", num(3)}})},
               {"3/1", record(QString(), {{"title", str("alarm")}})},
               {"bad", record(QString(), {{"title", str("x")}})}}),
        batch({{"1/1", record(QString(), {{"title", str("Home")}})},
               {"1/2", record(QString(), {{"title", str("home")}})}}),
    });
    LocalCalendarsDb db(cache(QStringLiteral("calendars.db")));
    ASSERT_TRUE(load<IOSLoadCalendarsThread>(&db).succeeded);
    const QList<_Calendar> all = db.load();
    ASSERT_EQ(all.size(), 1);  // "Home" and "home" are one calendar
    // The merged calendar keeps the id of the record that came first, 1/1.
    EXPECT_EQ(all[0].srcId, QStringLiteral("1/1"));
    // Only two events are expected, so the orphan 2/12 is dropped.
    ASSERT_EQ(all[0].events.size(), 2);
    QMap<QString, _CalendarEvent> byId;
    for (const _CalendarEvent& e : all[0].events)
        byId.insert(e.srcId, e);
    const _CalendarEvent lunch = byId.value(QStringLiteral("2/10"));
    // The summary and the location are joined with a newline.
    EXPECT_EQ(lunch.summary, QStringLiteral("Lunch\nCafé"));
    EXPECT_EQ(lunch.rrule, QStringLiteral("FREQ=WEEKLY;INTERVAL=2"));
    EXPECT_EQ(lunch.tz, QStringLiteral("Europe/Paris"));
    // The wall-clock time in the event's zone: 10:00 GMT is 12:00 in Paris in May.
    EXPECT_EQ(lunch.start.time(), QTime(12, 0));
    const _CalendarEvent room = byId.value(QStringLiteral("2/11"));
    // An empty summary still leaves the newline before the location.
    EXPECT_EQ(room.summary, QStringLiteral("\nRoom 4"));
    EXPECT_EQ(room.rrule, QString());  // an interval without a frequency is no rule
    // all day is absent from the record, which gives 0.
    EXPECT_EQ(room.allDay, 0);
    // The floating offset wins over the zone name: the wall-clock time at GMT+1.
    EXPECT_EQ(room.start.time(), QTime(11, 0));
    EXPECT_TRUE(room.reminders.isEmpty());
}

// f1 is first sent as a bookmark, then resent with the same id as a folder whose type is written
// in capitals. The test expects the later record to win. x points at a parent that does not exist,
// c1 and c2 are each other's parents, and s is its own parent.
TEST_F(SyncLoad, BookmarksRebuildTheTreeWhateverTheOrder) {
    const QString folder = QStringLiteral("com.apple.bookmarks.Folder");
    const QString mark = QStringLiteral("com.apple.bookmarks.Bookmark");
    play({
        batch({{"b1", record(mark, {{"name", str("News")}, {"url", str("https://n.example")}, {"parent", array({"f2"})},
                                    {"position", num(1)}})},
               {"b0", record(mark, {{"name", str("Top")}, {"url", str("https://t.example")}})},
               {"x", record(mark, {{"name", str("Stray")}, {"url", str("https://s.example")}, {"parent", array({"gone"})}})},
               {"f1", record(mark, {{"name", str("replaced")}})}}),
        batch({{"f2", record(folder, {{"name", str("Daily")}, {"parent", array({"f1"})}})},
               {"f1", record(QStringLiteral("COM.APPLE.BOOKMARKS.FOLDER"), {{"name", str("Bar")}})},
               {"c1", record(folder, {{"name", str("Loop A")}, {"parent", array({"c2"})}})},
               {"c2", record(folder, {{"name", str("Loop B")}, {"parent", array({"c1"})}})},
               {"s", record(folder, {{"name", str("Self")}, {"parent", array({"s"})}})}}),
    });
    LocalBookmarkDb db(cache(QStringLiteral("bookmarks.db")));
    ASSERT_TRUE(load<IOSLoadBookmarksThread>(&db).succeeded);
    // db.load() hands back raw pointers; the unique_ptr with a custom deleter frees them all when
    // the test leaves its scope.
    const QList<_Bookmark*> roots = db.load();
    const std::unique_ptr<const QList<_Bookmark*>, void (*)(const QList<_Bookmark*>*)> free(
        &roots, [](const QList<_Bookmark*>* l) { qDeleteAll(*l); });
    QStringList shape;
    // Writes one line per node, indented one space per level; folders (type 1) end with "/".
    std::function<void(const _Bookmark*, QString)> walk = [&](const _Bookmark* n, QString indent) {
        shape << indent + n->title + (n->type == 1 ? QStringLiteral("/") : QString());
        for (const _Bookmark* c : n->children)
            walk(c, indent + QLatin1Char(' '));
    };
    for (const _Bookmark* r : roots)
        walk(r, QString());
    // Expected roots: Top, Stray (its parent is missing), Bar, Loop B and Self. The loop is cut so
    // that Loop A hangs under Loop B, and News sits under Daily under Bar.
    EXPECT_EQ(shape, (QStringList{"Top", "Stray", "Bar/", " Daily/", "  News", "Loop B/", " Loop A/", "Self/"}))
        << shape.join(QLatin1Char('|')).toStdString();
}

// Each of the 100000 records names the one before it as its parent, so the chain is 100000 levels
// deep.
TEST(BookmarkTree, ADeepChainIsCutIntoBoundedTrees) {
    QList<_SyncBookmark> records;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        records.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                        i ? QStringLiteral("%1").arg(i - 1, 6, 10, QLatin1Char('0')) : QString(), true,
                        QString::number(i), QString(), 0});
    // Reversing the list puts every child before its parent.
    std::reverse(records.begin(), records.end());
    const QList<_Bookmark*> roots = buildBookmarkTree(records);
    // The number of roots is n divided by kMaxBookmarkDepth, rounded up.
    ASSERT_EQ(roots.size(), (n + kMaxBookmarkDepth - 1) / kMaxBookmarkDepth);
    int nodes = 0;
    for (const _Bookmark* root : roots) {
        int depth = 1;
        // Follows first children down from a root to measure the depth of its chain.
        for (const _Bookmark* b = root; !b->children.isEmpty(); b = b->children[0])
            ++depth;
        EXPECT_LE(depth, kMaxBookmarkDepth);
        nodes += depth;
    }
    // The depths add up to n, so no record was lost when the chain was cut.
    EXPECT_EQ(nodes, n);
    // The first tree holds the records numbered 0 to kMaxBookmarkDepth−1, so the second starts at
    // number kMaxBookmarkDepth.
    EXPECT_EQ(roots[1]->title, QString::number(kMaxBookmarkDepth));
    qDeleteAll(roots);
}

TEST_F(SyncLoad, NotesByIdPatternWithLaterDuplicatesWinning) {
    // Builds a note record created at 2013-01-02 03:04:05 GMT; entries of more replace or add
    // keys.
    auto note = [](const char* subject, const char* content, Values more = {}) {
        CFType n = record(QStringLiteral("com.apple.notes.Note"),
                          {{"subject", str(QLatin1String(subject))}, {"content", str(QLatin1String(content))},
                           {"dateCreated", gmt("2013-01-02T03:04:05Z")}});
        for (const auto& [key, value] : more)
            n.set(QString::fromUtf8(key), value);
        return n;
    };
    // Ids are matched as Note/ followed by digits, without regard to case. "Note/3x" and "Note/"
    // are both skipped, and NOTE/7 repeats the subject of Note/1 in a later batch.
    play({batch({{"Note/1", note("Same", "text", {{"dateModified", gmt("2013-02-01T00:00:00Z")}})},
                 {"note/2", note("Case", "<div>x</div>")},
                 {"Note/3x", note("Skipped", "a")},
                 {"Note/", note("Skipped", "b")}}),
          batch({{"NOTE/7", note("Same", "text")}})});
    LocalNotesDb db(cache(QStringLiteral("notes.db")));
    ASSERT_TRUE(load<IOSLoadNotesThread>(&db).succeeded);
    QMap<QString, _Note> byTitle;
    for (const _Note& n : db.load())
        byTitle.insert(n.title, n);
    // Only "Case" and "Same" survive; the two skipped records left nothing behind.
    EXPECT_EQ(byTitle.keys(), (QStringList{"Case", "Same"}));
    // The "Same" note carries NOTE/7's id, with the digits alone as srcId.
    EXPECT_EQ(byTitle[QStringLiteral("Same")].srcId, QStringLiteral("7"));
    // NOTE/7 has no dateModified, and the test expects none to carry over from Note/1.
    EXPECT_FALSE(byTitle[QStringLiteral("Same")].modified.isValid());
    EXPECT_EQ(byTitle[QStringLiteral("Case")].content, QStringLiteral("<div>x</div>"));
    // Loaded notes are stamped with the device's udid.
    EXPECT_EQ(byTitle[QStringLiteral("Case")].devId, kUdid);
    EXPECT_EQ(byTitle[QStringLiteral("Case")].created.date(), QDate(2013, 1, 2));
}

}  // namespace
