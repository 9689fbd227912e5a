/*
 * Runs the bookmark, calendar, notes and voicemail readers against a backup folder that
 * BackupFixture writes. Each device database is first built as a real SQLite file from a script
 * and then added under a domain and device path. manifest() writes the added files out and loads a
 * BackupManifest, which every reader takes together with the backup folder, so all additions must
 * come before that call. The tests pin the trees and lists returned, the message thrown for each
 * absent database, dates too far out to hold, that only regular files are opened, and that reading
 * changes no file.
 */
#include "ios/db/IOSBookmarkDb.h"
#include "ios/db/IOSCalendarDb.h"
#include "ios/db/IOSNotesDb.h"
#include "ios/db/IOSVoicemailDb.h"

#include "ios/backup/BackupManifest.h"
#include "tools/ios/BackupFixture.h"

#include "DeviceDbFixture.h"
#include "FarDates.h"
#include "TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// The domain under which every database in these tests is stored.
const QString kHome = QStringLiteral("HomeDomain");

// A backup folder holding the given device databases, each built from a script.
class BackupDbsTest : public ::testing::Test {
protected:
    // Builds each database in the scratch folder under the next number (1, 2, ...), so no two
    // share a file, then hands its bytes to the fixture under the given domain and path. The first
    // database built is therefore scratch file 1, which OnlyRegularFilesAreOpened links to.
    void addDb(const QString& domain, const QString& path, const QString& script) {
        const QString file = scratch.filePath(QString::number(++made));
        devicedbfixture::makeDb(file, script);
        fixture.addFile(domain, path, testutil::readFile(file));
    }
    // Writes every file added so far into the backup folder, then reads the manifest plist and
    // loads the records. The manifest is kept in m so the returned reference stays good for the
    // whole test; a second call would replace m and leave earlier references dangling, so each
    // test calls it once, after its last addition.
    BackupManifest& manifest() {
        fixture.write(backup.path());
        m = std::make_unique<BackupManifest>(backup.path());
        m->readManifestPlist();
        m->load();
        return *m;
    }
    // The backup's root, the second argument every reader takes.
    QDir folder() const { return QDir(backup.path()); }

    // Where addDb builds databases, apart from the backup, so only their copies reach it.
    QTemporaryDir scratch;
    QTemporaryDir backup;
    BackupFixture fixture;
    // Owns the manifest that manifest() returned; VoicemailAndItsAudio also reads it directly.
    std::unique_ptr<BackupManifest> m;
    // Counter for scratch file names, incremented before use, so the first name is 1.
    int made = 0;
};

// Bookmark schema without rows, shared by BookmarkTree and BackupUnchangedAfterEveryReader.
const char kBookmarks[] =
    "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, special_id INTEGER DEFAULT 0, parent INTEGER, type INTEGER, "
    "title TEXT, url TEXT, num_children INTEGER DEFAULT 0, editable INTEGER DEFAULT 1, deletable INTEGER DEFAULT 1, "
    "hidden INTEGER DEFAULT 0, hidden_ancestor_count INTEGER DEFAULT 0, order_index INTEGER, "
    "external_uuid TEXT, read INTEGER, last_modified REAL);";

// Renders a tree one line per node, indented two spaces per level, printing a nonzero type as
// [title] and otherwise title and url, then srcId; for example, folder 8 under folder 7 at depth 1
// gives "  [Eight] u8".
QString dump(const _Bookmark* b, int depth = 0) {
    QString s = QString(depth * 2, QLatin1Char(' ')) + (b->type ? QStringLiteral("[") + b->title + QStringLiteral("]")
                                                                 : b->title + QStringLiteral(" ") + b->url);
    s += QStringLiteral(" ") + b->srcId + QLatin1Char('\n');
    for (const _Bookmark* c : b->children)
        s += dump(c, depth + 1);
    return s;
}

// Rows cover folders nested two deep, a bookmark whose parent has a higher id, a hidden bookmark,
// a hidden folder with a visible child, a type 2 entry, and folders 40 and 41 that are each
// other's parent.
TEST_F(BackupDbsTest, BookmarkTree) {
    addDb(kHome, QStringLiteral("Library/Safari/Bookmarks.db"),
          QString::fromLatin1(kBookmarks)
              + "INSERT INTO bookmarks (id, parent, type, title, url, order_index, external_uuid, hidden) VALUES "
                "(0, 0, 1, 'Root', '', 0, 'r', 0), (7, 0, 1, 'Seven', '', 0, 'u7', 0), (8, 7, 1, 'Eight', '', 0, 'u8', 0), "
                "(3, 8, 0, 'Deep', 'http://d', 0, 'u3', 0), "
                "(20, 0, 1, 'Twenty', '', 1, 'u20', 0), (9, 20, 1, 'Nine', '', 0, 'u9', 0), "
                "(12, 9, 0, 'Twelve', 'http://12', 0, 'u12', 0), (4, 0, 0, 'Top', 'http://t', 2, 'u4', 0), "
                "(5, 0, 2, 'Odd', 'http://o', 3, 'u5', 0), (6, 0, 0, 'Hidden', 'http://h', 4, 'u6', 1), "
                "(30, 0, 1, 'HiddenFolder', '', 5, 'u30', 1), (31, 30, 0, 'Orphan', 'http://x', 0, 'u31', 0), "
                "(40, 41, 1, 'CycleA', '', 0, 'a', 0), (41, 40, 1, 'CycleB', '', 0, 'b', 0);");
    // manifest() must run before the reader is made, since it writes the database into the backup.
    IOSBookmarkDb db(&manifest(), folder());
    EXPECT_EQ(db.count(), 4);  // bookmarks of type 0 only
    // The returned roots are freed by the test itself with qDeleteAll at the end.
    const QList<_Bookmark*> roots = db.load();
    QString all;
    for (_Bookmark* r : roots) {
        // Holds for CycleA too, although its stored parent 41 is its own child.
        EXPECT_EQ(r->parent, nullptr);
        all += dump(r);
    }
    // Bookmarks before folders among siblings; bookmark 12 keeps its place
    // although folder 9 comes after it; a hidden folder's content is hidden
    // too (dropped, not raised to the top); a cycle of folders ends at the
    // root instead of being lost.
    EXPECT_EQ(all, QStringLiteral("Top http://t u4\n[Seven] u7\n  [Eight] u8\n    Deep http://d u3\n"
                                  "[Twenty] u20\n  [Nine] u9\n    Twelve http://12 u12\n"
                                  "Odd http://o u5\n"
                                  "[CycleA] a\n  [CycleB] b\n"));
    qDeleteAll(roots);
}

// No database is added, so each reader finds nothing and must throw.
TEST_F(BackupDbsTest, MissingDatabasesThrowTheirMessages) {
    BackupManifest& mf = manifest();
    // Returns what() of a thrown std::runtime_error, or an empty string when nothing is thrown, so
    // a missing throw fails the comparison; other exception types escape and fail the test.
    const auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    IOSBookmarkDb b(&mf, folder());
    IOSCalendarDb c(&mf, folder());
    IOSNotesDb n(&mf, folder());
    IOSVoicemailDb v(&mf, folder());
    // load() and count() of the bookmark reader report the same text; the calendar message, unlike
    // the others, has no closing period.
    EXPECT_EQ(message([&] { b.load(); }), QStringLiteral("Cannot find Bookmarks.db."));
    EXPECT_EQ(message([&] { b.count(); }), QStringLiteral("Cannot find Bookmarks.db."));
    EXPECT_EQ(message([&] { c.load(); }), QStringLiteral("Cannot find Calendar.sqlitedb"));
    EXPECT_EQ(message([&] { n.load(); }), QStringLiteral("Cannot find notes.sqlite."));
    EXPECT_EQ(message([&] { v.load(); }), QStringLiteral("Cannot find voicemail.db."));
}

// Calendar 9 has no items, item 7 points to calendar 77 that does not exist, item 3 has two
// recurrence rows, item 8 a frequency value of 7, and item 1 two location rows, one of them empty.
TEST_F(BackupDbsTest, CalendarEvents) {
    addDb(kHome, QStringLiteral("Library/Calendar/Calendar.sqlitedb"),
          "CREATE TABLE calendar (ROWID INTEGER PRIMARY KEY, title TEXT);"
          "CREATE TABLE calendaritem (ROWID INTEGER PRIMARY KEY, summary TEXT, description TEXT, start_date REAL, "
          "start_tz TEXT, end_date REAL, all_day INTEGER, calendar_id INTEGER, url TEXT, birthday_id INTEGER, "
          "entity_type INTEGER, availability INTEGER, creation_date REAL);"
          "CREATE TABLE recurrence (ROWID INTEGER PRIMARY KEY, frequency INTEGER, interval INTEGER, owner_id INTEGER);"
          "CREATE TABLE Location (ROWID INTEGER PRIMARY KEY, title TEXT, item_owner_id INTEGER);"
          "INSERT INTO calendar VALUES (5, 'Work'), (2, 'Home'), (9, 'Unused');"
          "INSERT INTO calendaritem (ROWID, summary, start_date, end_date, start_tz, all_day, calendar_id, "
          "birthday_id, entity_type, availability) VALUES "
          "(1, 'Lunch ', 0, 3600.5, 'Europe/Berlin', 0, 5, NULL, 2, 0), (2, ' Lunch ', 1.9, 2, '', 1, 5, 0, 2, 0), "
          "(3, 'Weekly', 10, 20, '', 0, 2, -1, 2, 0), (4, 'Birthday', 0, 0, '', 1, 2, 7, 2, 0), "
          "(5, 'Task', 0, 0, '', 0, 2, NULL, 3, 0), (6, 'Busy', 0, 0, '', 0, 2, NULL, 2, 1), "
          "(7, 'Lost calendar', 0, 0, '', 0, 77, NULL, 2, 0), (8, 'Interval', 0, 0, '', 0, 2, NULL, 2, 0);"
          "INSERT INTO recurrence (frequency, interval, owner_id) VALUES (2, 1, 3), (3, 0, 3), (7, 2, 8);"
          "INSERT INTO Location (title, item_owner_id) VALUES ('Cafe', 1), ('', 1), ('', 2);");
    IOSCalendarDb db(&manifest(), folder());
    // load() below returns four events in all, so count() is not the number of events load()
    // returns.
    EXPECT_EQ(db.count(), 5);
    const QList<_Calendar> cals = db.load();
    // Only calendars with events come back; Home (2) comes before Work (5) although Work was
    // inserted first.
    ASSERT_EQ(cals.size(), 2);
    EXPECT_EQ(cals[0].id, 2);
    EXPECT_EQ(cals[0].name, QStringLiteral("Home"));
    ASSERT_EQ(cals[0].events.size(), 2);  // one event per item, also with two recurrence rows
    // Item 3's rule comes from its row with frequency 2 and interval 1; its second recurrence row
    // adds no second event.
    EXPECT_EQ(cals[0].events[0].rrule, QStringLiteral("FREQ=WEEKLY;INTERVAL=1"));
    // Frequency 7 yields an empty FREQ part, leaving only the interval.
    EXPECT_EQ(cals[0].events[1].rrule, QStringLiteral(";INTERVAL=2"));
    ASSERT_EQ(cals[1].events.size(), 2);
    const _CalendarEvent& lunch = cals[1].events[0];
    EXPECT_EQ(lunch.id, 1);
    EXPECT_EQ(lunch.calendarId, 5);
    EXPECT_EQ(lunch.calendarName, QStringLiteral("Work"));
    // The summary keeps its trailing space and gains the non-empty location after a newline; the
    // empty location row adds nothing.
    EXPECT_EQ(lunch.summary, QStringLiteral("Lunch \nCafe"));
    EXPECT_EQ(lunch.rrule, QString());
    EXPECT_EQ(lunch.tz, QStringLiteral("Europe/Berlin"));
    // A start_date of 0 seconds since 2001 is Unix 978307200; the end value 3600.5 lands in second
    // 978307200 + 3600.
    EXPECT_EQ(lunch.start.toSecsSinceEpoch(), 978307200);
    EXPECT_EQ(lunch.end.toSecsSinceEpoch(), 978307200 + 3600);
    // Item 2's ' Lunch ', with only an empty location, comes back trimmed.
    EXPECT_EQ(cals[1].events[1].summary, QStringLiteral("Lunch"));  // a location row trims
    EXPECT_EQ(cals[1].events[1].allDay, 1);
    // Start 1.9 belongs to an all-day item, so it lands on second 978307200, the midnight of that
    // day.
    EXPECT_EQ(cals[1].events[1].start.toSecsSinceEpoch(), 978307200);  // all-day: the midnight of its day
}

// Body 1 holds 150 'a' and note 1 has an empty summary; note 2's summary carries a carriage
// return; note 3 has a NULL summary and a 100-character body; note 4 points to body 99, which does
// not exist.
TEST_F(BackupDbsTest, Notes) {
    const QString longText = QString(150, QLatin1Char('a'));
    addDb(kHome, QStringLiteral("Library/Notes/notes.sqlite"),
          QStringLiteral(
              "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZBODY INTEGER, ZINTEGERID INTEGER, ZCREATIONDATE TIMESTAMP, "
              "ZMODIFICATIONDATE TIMESTAMP, ZTITLE VARCHAR, ZSUMMARY VARCHAR);"
              "CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, ZCONTENT VARCHAR);"
              "INSERT INTO ZNOTEBODY VALUES (1, '%1'), (2, '<b>x</b>'), (3, '%2');"
              "INSERT INTO ZNOTE VALUES (1, 1, 11, 0, 1.9, 'Long', ''), (2, 2, 12, 5, 5, 'Short', 'one' || char(13) || 'two'), "
              "(3, 3, 13, 5, 5, 'Exact', NULL), (4, 99, 14, 0, 0, 'No body', 'x');")
              .arg(longText, QString(100, QLatin1Char('b'))));
    IOSNotesDb db(&manifest(), folder());
    // count() includes note 4, which load() drops for its missing body.
    EXPECT_EQ(db.count(), 4);
    const QList<_Note> notes = db.load();
    ASSERT_EQ(notes.size(), 3);
    // An empty summary is cut from the content: the first 100 characters plus "...", 103 in all.
    EXPECT_EQ(notes[0].summary, QString(100, QLatin1Char('a')) + QStringLiteral("..."));
    EXPECT_EQ(notes[0].summary.size(), 103);
    EXPECT_EQ(notes[0].content, longText);
    EXPECT_EQ(notes[0].created.toSecsSinceEpoch(), 978307200);
    // Modified 1.9 falls in second 978307201, one past the creation time of 0.
    EXPECT_EQ(notes[0].modified.toSecsSinceEpoch(), 978307201);
    // srcId is ZINTEGERID as text, and devId is the fixture device's udid.
    EXPECT_EQ(notes[0].srcId, QStringLiteral("11"));
    EXPECT_EQ(notes[0].devId, fixture.device.udid);
    // A carriage return in the summary becomes a newline.
    EXPECT_EQ(notes[1].summary, QStringLiteral("one\ntwo"));
    // A NULL summary taken from a body of exactly 100 characters gets no ellipsis.
    EXPECT_EQ(notes[2].summary, QString(100, QLatin1Char('b')));
}

// Seconds since 2001 from the device's columns, near and far, each read as
// its instant or as no date, and the note kept either way.
TEST_F(BackupDbsTest, NoteDatesNearAndFar) {
    // Each far-date case becomes one note whose ZINTEGERID equals its key, with its seconds in
    // both date columns and its name as the title that keys the map below.
    QString rows;
    int id = 0;
    for (const fardates::WholeCase& c : fardates::kWholes)
        rows += QStringLiteral("INSERT INTO ZNOTE VALUES (%1, 1, %1, %2, %2, '%3', '');").arg(++id).arg(c.seconds).arg(
            QLatin1String(c.name));
    // A real of the column, past 64 bits: SQLite reads it as the largest integer.
    rows += QStringLiteral("INSERT INTO ZNOTE VALUES (%1, 1, %1, 1e300, -1e300, 'pastInt64AsReal', '');").arg(++id);
    addDb(kHome, QStringLiteral("Library/Notes/notes.sqlite"),
          QStringLiteral("CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZBODY INTEGER, ZINTEGERID INTEGER,"
                         " ZCREATIONDATE TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZTITLE VARCHAR, ZSUMMARY VARCHAR);"
                         "CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, ZCONTENT VARCHAR);"
                         "INSERT INTO ZNOTEBODY VALUES (1, 'body');") +
              rows);
    IOSNotesDb db(&manifest(), folder());
    QMap<QString, _Note> notes;
    for (const _Note& n : db.load())
        notes.insert(n.title, n);
    // No note is dropped for its dates: every inserted row, pastInt64AsReal included, comes back.
    ASSERT_EQ(notes.size(), id);
    for (const fardates::WholeCase& c : fardates::kWholes) {
        SCOPED_TRACE(c.name);
        const _Note& n = notes[QLatin1String(c.name)];
        // A date is valid exactly when the case has an expected millisecond value, and created
        // must then equal that value.
        ASSERT_EQ(n.created.isValid(), c.unixMs.has_value());
        ASSERT_EQ(n.modified.isValid(), c.unixMs.has_value());
        if (c.unixMs)
            EXPECT_EQ(n.created.toMSecsSinceEpoch(), *c.unixMs);
    }
    EXPECT_FALSE(notes[QStringLiteral("pastInt64AsReal")].created.isValid());
    EXPECT_FALSE(notes[QStringLiteral("pastInt64AsReal")].modified.isValid());
}

TEST_F(BackupDbsTest, VoicemailAndItsAudio) {
    // Row 7 has a sender and an audio file, row 8 a NULL sender and no audio, row 9 the largest
    // 64-bit date.
    addDb(kHome, QStringLiteral("Library/Voicemail/voicemail.db"),
          "CREATE TABLE voicemail (ROWID INTEGER PRIMARY KEY, remote_uid INTEGER, date INTEGER, token TEXT, "
          "sender TEXT, callback_num TEXT, duration INTEGER, expiration INTEGER, trashed_date INTEGER, flags INTEGER);"
          "INSERT INTO voicemail (ROWID, date, sender, duration) VALUES (7, 0, '+15550100', 42), (8, 1700000000, NULL, 3),"
          " (9, 9223372036854775807, '+15550109', 9);");
    // The audio file is added under the same domain, beside the database.
    fixture.addFile(kHome, QStringLiteral("Library/Voicemail/7.amr"), QByteArray("#!AMR\n"));
    IOSVoicemailDb db(&manifest(), folder());
    EXPECT_EQ(db.count(), 3);
    const QList<_Voicemail> list = db.load();
    ASSERT_EQ(list.size(), 3);
    // The row with an unusable date is kept together with its other fields.
    EXPECT_FALSE(list[2].date.isValid()) << "Unix seconds beyond what a date holds";
    EXPECT_EQ(list[2].sender, QStringLiteral("+15550109"));
    // This column is Unix seconds: 0 reads as the epoch, not as 2001.
    EXPECT_EQ(list[0].date.toSecsSinceEpoch(), 0);
    EXPECT_EQ(list[0].sender, QStringLiteral("+15550100"));
    EXPECT_EQ(list[0].duration, 42);
    EXPECT_EQ(list[0].fileName, QStringLiteral("7.amr"));
    // audioNode holds 7, the key under which the manifest's voicemails() map holds 7.amr.
    EXPECT_EQ(list[0].audioNode.toLongLong(), 7);
    EXPECT_EQ(m->voicemails().value(int(list[0].audioNode.toLongLong()))->name, QStringLiteral("7.amr"));
    EXPECT_TRUE(list[1].fileName.isEmpty());
    // Without an audio file the node is still a valid 0 rather than an empty value.
    EXPECT_TRUE(list[1].audioNode.isValid());
    EXPECT_EQ(list[1].audioNode.toLongLong(), 0);
    EXPECT_TRUE(list[1].sender.isEmpty());
}

// A reader opens only a regular file under the hashed name (and beside it):
// a FIFO would block it for good, a link would read a file elsewhere.
TEST_F(BackupDbsTest, OnlyRegularFilesAreOpened) {
    // Only the table needs to exist, since count() is expected to throw before reading it.
    addDb(kHome, QStringLiteral("Library/Notes/notes.sqlite"), "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY);");
    BackupManifest& mf = manifest();
    // The database's actual file in the backup, named by its record's hash.
    const QString stored = folder().absoluteFilePath(mf.notesNode()->record.hashedName());
    // Scratch file 1 is the notes database addDb built, so a link to it leads to a readable
    // database, and a throw can come only from the link itself.
    const QString elsewhere = scratch.filePath(QStringLiteral("1"));
    const struct {
        const char* name;
        QString path;  // what is replaced
        bool fifo;     // else a link to elsewhere
    } cases[] = {{"fifo", stored, true}, {"link", stored, false}, {"fifoLog", stored + QStringLiteral("-wal"), true},
                 {"linkedIndexBesideALog", stored + QStringLiteral("-shm"), false}};
    const QByteArray database = testutil::readFile(stored);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the database and an empty -wal with no -shm, then replaces
        // one of the three files.
        for (const QString& p : {stored, stored + QStringLiteral("-wal"), stored + QStringLiteral("-shm")})
            QFile::remove(p);
        testutil::writeFile(stored, database);
        testutil::writeFile(stored + QStringLiteral("-wal"), {});  // an empty log: the file as it is
        QFile::remove(c.path);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(c.path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(elsewhere, c.path));
        IOSNotesDb n(&mf, folder());
        // A fresh reader for each case, which must throw rather than block or follow the link.
        EXPECT_THROW(n.count(), std::runtime_error);
    }
}

// No reader changes a byte of the backup or adds a file to it.
TEST_F(BackupDbsTest, BackupUnchangedAfterEveryReader) {
    // Every database is put in WAL mode, so opening it could create or change -wal and -shm files
    // beside it.
    addDb(kHome, QStringLiteral("Library/Safari/Bookmarks.db"),
          QStringLiteral("PRAGMA journal_mode=WAL;") + QString::fromLatin1(kBookmarks));
    addDb(kHome, QStringLiteral("Library/Notes/notes.sqlite"),
          "PRAGMA journal_mode=WAL; CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZBODY, ZINTEGERID, ZCREATIONDATE, "
          "ZMODIFICATIONDATE, ZTITLE, ZSUMMARY); CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, ZCONTENT);");
    addDb(kHome, QStringLiteral("Library/Voicemail/voicemail.db"),
          "PRAGMA journal_mode=WAL; CREATE TABLE voicemail (ROWID INTEGER PRIMARY KEY, date, sender, duration);");
    addDb(kHome, QStringLiteral("Library/Calendar/Calendar.sqlitedb"),
          "PRAGMA journal_mode=WAL; CREATE TABLE calendar (ROWID INTEGER PRIMARY KEY, title);"
          "CREATE TABLE calendaritem (ROWID INTEGER PRIMARY KEY, summary, description, start_date, start_tz, end_date, "
          "all_day, calendar_id, url, birthday_id, entity_type, availability);"
          "CREATE TABLE recurrence (frequency, interval, owner_id); CREATE TABLE Location (title, item_owner_id);"
          "INSERT INTO calendar VALUES (1, 'Home');"
          "INSERT INTO calendaritem VALUES (1, 'Lunch', '', 0, '', 0, 0, 1, '', NULL, 2, 0);");
    // The backup is written first, so the snapshot holds its files before any reader opens one.
    BackupManifest& mf = manifest();
    // The snapshot covers hidden files and subfolders, so a new -wal or -shm file would show up as
    // a new key.
    const auto before = devicedbfixture::snapshot(backup.path());
    {
        IOSBookmarkDb b(&mf, folder());
        IOSNotesDb n(&mf, folder());
        IOSVoicemailDb v(&mf, folder());
        IOSCalendarDb c(&mf, folder());
        // The calendar has one item in calendar 1; the other databases have empty tables.
        EXPECT_EQ(c.load().size(), 1);
        EXPECT_TRUE(b.load().isEmpty());
        EXPECT_TRUE(n.load().isEmpty());
        EXPECT_TRUE(v.load().isEmpty());
        // Checked while the readers are still alive and again after they are destroyed, since
        // either stage could touch the files.
        EXPECT_EQ(devicedbfixture::snapshot(backup.path()), before);
    }
    EXPECT_EQ(devicedbfixture::snapshot(backup.path()), before);
}

}  // namespace
