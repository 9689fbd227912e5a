// The backup threads into a local database, each run under a real
// ProgressForm on its own thread, with real database files.
#include "localdb/workers/BackupBookmarsThread.h"
#include "localdb/workers/BackupCalendarsThread.h"
#include "localdb/workers/BackupCallsThread.h"
#include "localdb/workers/BackupContactsThread.h"
#include "localdb/workers/BackupNotesThread.h"
#include "localdb/workers/BackupPlaylistsThread.h"
#include "localdb/workers/BackupProgress.h"

#include "WorkerHarness.h"
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "localdb/LocalNotesDb.h"
#include "localdb/LocalPlaylistDb.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using workerharness::Run;

QList<_Note> notes(int n) {
    QList<_Note> out;
    for (int i = 0; i < n; ++i) {
        _Note note;
        note.title = QStringLiteral("Note %1").arg(i);
        note.content = QStringLiteral("text %1").arg(i);
        note.created = note.modified = QDateTime::fromSecsSinceEpoch(1600000000 + i, Qt::UTC);
        out << note;
    }
    return out;
}

QList<_CallRecord> calls(int n) {
    QList<_CallRecord> out;
    for (int i = 0; i < n; ++i) {
        _CallRecord call;
        call.address = QStringLiteral("+4930%1").arg(i);
        call.date = QDateTime::fromSecsSinceEpoch(1600000000 + i * 60, Qt::UTC);
        call.duration = 10 + i;
        call.flags = 4;
        out << call;
    }
    return out;
}

QList<_CalendarEvent> events(int n) {
    QList<_CalendarEvent> out;
    for (int i = 0; i < n; ++i) {
        _CalendarEvent e;
        e.calendarName = QStringLiteral("Work");
        e.summary = QStringLiteral("Meeting %1").arg(i);
        e.start = QDateTime::fromSecsSinceEpoch(1600000000 + i * 3600, Qt::UTC);
        e.end = e.start.addSecs(1800);
        out << e;
    }
    return out;
}

QList<_Playlist> playlists(int n) {
    QList<_Playlist> out;
    for (int i = 0; i < n; ++i) {
        _Playlist p;
        p.name = QStringLiteral("List %1").arg(i);
        p.members = {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
        out << p;
    }
    return out;
}

QList<pim::_Contact> contacts(const QStringList& names) {
    QList<pim::_Contact> out;
    for (const QString& name : names) {
        pim::_Contact c(0, QString(), name);
        pim::_Entity phone;
        phone.data.insert(QStringLiteral("data1"), QStringLiteral("555-%1").arg(name.size()));
        phone.data.insert(QStringLiteral("data2"), 2);
        c.entities[3] << phone;
        out << c;
    }
    return out;
}

QStringList names(int from, int count) {
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << QStringLiteral("Person %1").arg(i);
    return out;
}

QSharedPointer<AbsContactCombineRule> rule() { return QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule); }

QString progressText(ProgressForm& form) {
    // The counter text is the label that is neither empty nor the status line.
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->text().contains(QLatin1Char(':')) && l->text().contains(QLatin1Char('/')))
            return l->text();
    return {};
}

class BackupThreads : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// ---- each kind: success, empty list, cancel before the first record ----

struct KindRun {
    workerharness::Run run;
    qint64 rows = 0;      // rows in the file afterwards
    QString status;       // the dialog's status line and counter at the end
    QString counter;
};

struct KindCase {
    const char* name;
    // Runs a backup of n records into folder (cancelled first when asked).
    std::function<KindRun(const QString& folder, int n, bool cancel)> backup;
    const char* successKey;
    const char* status;       // the status line while storing ("" keeps the title)
    const char* counterOf3;   // the counter text after the third of 3 records
};

template <class Db, class Thread, class List>
KindRun runKind(Db& db, const List& records, bool cancel) {
    ProgressForm form{QStringLiteral("title")};
    Thread thread(&db, records, &form);
    KindRun out;
    if (cancel)
        workerharness::runCancelled(form, thread);
    else
        out.run = workerharness::runUnder(form, thread);
    out.rows = db.count();
    out.status = form.findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
    out.counter = form.findChild<QLabel*>(QStringLiteral("lbProgress"))->text();
    return out;
}

const KindCase kKinds[] = {
    {"notes",
     [](const QString& f, int n, bool cancel) {
         LocalNotesDb db(f + QStringLiteral("/notes.db"));
         return runKind<LocalNotesDb, BackupNotesThread>(db, notes(n), cancel);
     },
     "IDS_SUC_BACKUP_%1_NOTES", "IDS_BACKUPING_NOTES", "Notes:3 / 3"},
    {"calendars",
     [](const QString& f, int n, bool cancel) {
         LocalCalendarsDb db(f + QStringLiteral("/calendars.db"));
         return runKind<LocalCalendarsDb, BackupCalendarsThread>(db, events(n), cancel);
     },
     "IDS_SUC_BACKUP_%1_CALENDAR_EVENTS", "title", "Events:3 / 3"},
    {"calls",
     [](const QString& f, int n, bool cancel) {
         LocalCallHistoryDb db(f + QStringLiteral("/calls.db"));
         const QList<_CallRecord> list = calls(n);
         return runKind<LocalCallHistoryDb, BackupCallsThread>(db, &list, cancel);
     },
     "IDS_SUC_BACKUP_%1_CALLS", "title", "Calls:3 / 3"},
    {"playlists",
     [](const QString& f, int n, bool cancel) {
         LocalPlaylistDb db(f + QStringLiteral("/playlists.db"));
         return runKind<LocalPlaylistDb, BackupPlaylistsThread>(db, playlists(n), cancel);
     },
     "IDS_SUC_BACKUP_%1_PLAYLISTS", "title", "Playlists:3 / 3"},
    {"contacts",
     [](const QString& f, int n, bool cancel) {
         LocalContactsDb db(f + QStringLiteral("/contacts.db"), rule());
         return runKind<LocalContactsDb, BackupContactsThread>(db, contacts(names(0, n)), cancel);
     },
     "IDS_SUC_IMPORT_%1_TO_LOCALDB", "IDS_IMPORTING_CONTACTS_TO_LOCALDB", "Contacts:3/3"},
};

class BackupKinds : public BackupThreads, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BackupKinds, StoresEveryRecordWithProgressAndSuccess) {
    const KindRun r = GetParam().backup(dir.path(), 3, false);
    EXPECT_EQ(r.run.result, 1);
    EXPECT_FALSE(r.run.cancelled);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.run.progress, (QList<int>{33, 66, 100}));
    EXPECT_EQ(r.status, QString::fromLatin1(GetParam().status));
    EXPECT_EQ(r.counter, QString::fromLatin1(GetParam().counterOf3));
    EXPECT_EQ(r.run.boxes, QStringList{QString::fromLatin1(GetParam().successKey).arg(3)});
}

TEST_P(BackupKinds, AnEmptyListReportsZero) {
    const KindRun r = GetParam().backup(dir.path(), 0, false);
    EXPECT_EQ(r.run.result, 1);
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(r.run.boxes, QStringList{QString::fromLatin1(GetParam().successKey).arg(0)});
}

TEST_P(BackupKinds, ACancelLeavesTheFileAsItWas) {
    GetParam().backup(dir.path(), 2, false);
    const KindRun r = GetParam().backup(dir.path(), 5, true);
    EXPECT_EQ(r.rows, 2);
    EXPECT_TRUE(r.run.boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackupKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- kind-specific rules ----

TEST_F(BackupThreads, NotesBackedUpTwiceKeepOneRowEach) {
    for (int round = 0; round < 2; ++round) {
        LocalNotesDb db(file("notes.db"));
        ProgressForm form{QString()};
        BackupNotesThread thread(&db, notes(4), &form);
        const workerharness::Run run = workerharness::runUnder(form, thread);
        EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_BACKUP_4_NOTES")});
        EXPECT_EQ(db.count(), 4);
    }
}

TEST_F(BackupThreads, MergedContactsAreCountedApart) {
    LocalContactsDb db(file("contacts.db"), rule());
    {
        ProgressForm form{QString()};
        BackupContactsThread thread(&db, contacts(names(0, 4)), &form);
        workerharness::runUnder(form, thread);
    }
    ProgressForm form{QString()};
    BackupContactsThread thread(&db, contacts(names(0, 12)), &form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_IMPORT_8_TO_LOCALDB_4_MERGED")});
    EXPECT_EQ(db.count(), 12);
    EXPECT_EQ(progressText(form), QStringLiteral("Contacts:12/12"));
}

TEST_F(BackupThreads, BookmarkFoldersCountTheirBookmarks) {
    auto* folder = new _Bookmark(nullptr, 1, QStringLiteral("News"), QString(), 0, QString());
    for (int i = 0; i < 3; ++i)
        folder->children << new _Bookmark(folder, 0, QStringLiteral("Site %1").arg(i),
                                          QStringLiteral("https://site%1.example/").arg(i), i, QString());
    auto* loose = new _Bookmark(nullptr, 0, QStringLiteral("Home"), QStringLiteral("https://home.example/"), 1, QString());
    const QList<_Bookmark*> roots{folder, loose};
    LocalBookmarkDb db(file("bookmarks.db"));
    ProgressForm form{QString()};
    BackupBookmarsThread thread(&db, roots, &form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    EXPECT_EQ(run.progress, (QList<int>{75, 100}));
    EXPECT_EQ(progressText(form), QStringLiteral("Bookmarks:4 / 4"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbStatus"))->text(), QStringLiteral("IDS_BACKUPING_BOOKMARKS"));
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_BACKUP_4_BOOKMARKS")});
    EXPECT_EQ(db.count(), 4);
    qDeleteAll(roots);
}

TEST_F(BackupThreads, OnlyEmptyFoldersReportCompleteWithoutDividingByZero) {
    auto* empty = new _Bookmark(nullptr, 1, QStringLiteral("Empty"), QString(), 0, QString());
    LocalBookmarkDb db(file("bookmarks.db"));
    ProgressForm form{QString()};
    BackupBookmarsThread thread(&db, {empty}, &form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    EXPECT_EQ(run.progress, QList<int>{100});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_BACKUP_0_BOOKMARKS")});
    delete empty;
}

TEST_F(BackupThreads, AFileThatCannotBeOpenedIsReportedAndNothingStays) {
    QDir(dir.path()).mkpath(QStringLiteral("calls.db/in-the-way"));
    LocalCallHistoryDb db(file("calls.db"));
    const QList<_CallRecord> list = calls(3);
    ProgressForm form{QString()};
    BackupCallsThread thread(&db, &list, &form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.cancelled);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].startsWith(QStringLiteral("An Error Occurred.")));
}

// ---- the shared loop, driven step by step on this thread ----

TEST_F(BackupThreads, CancelAfterFiveOfTenContactsRollsBack) {
    LocalContactsDb db(file("contacts.db"), rule());
    ProgressForm form{QString()};
    int stored = 0;
    const QList<pim::_Contact> list = contacts(names(0, 10));
    const qint64 done = backupprogress::storeAll(
        db, &form, list, QString(), QStringLiteral("Contacts:%1/%2"), [](const pim::_Contact&) { return 1; },
        [&](const pim::_Contact& c) {
            pim::_Contact out;
            db.mergeContact(c, out, nullptr);
            if (++stored == 5)
                form.done(0);  // the user presses Cancel
        });
    EXPECT_EQ(done, -1);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(db.count(), 0);
}

TEST_F(BackupThreads, AnErrorMidwayRollsBackTheRowsOfThisRun) {
    LocalCallHistoryDb db(file("calls.db"));
    ProgressForm form{QString()};
    const QList<_CallRecord> list = calls(5);
    int n = 0;
    QStringList errors;
    const MessageBoxHandler previous = setMessageBoxHandler(
        [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            errors << text;
            return int(QMessageBox::Ok);
        });
    const qint64 done = backupprogress::storeAll(
        db, &form, list, QString(), QStringLiteral("Calls:%1 / %2"), [](const _CallRecord&) { return 1; },
        [&](const _CallRecord& c) {
            if (++n == 3)
                throw std::runtime_error("disk I/O error");
            db.insertCall(c);
        });
    setMessageBoxHandler(previous);
    EXPECT_EQ(done, -1);
    EXPECT_EQ(db.count(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("disk I/O error")));
}

struct PercentCase {
    const char* name;
    qint64 done, total;
    int percent;
};
class BackupPercent : public ::testing::TestWithParam<PercentCase> {};
TEST_P(BackupPercent, TruncatedShare) {
    EXPECT_EQ(backupprogress::percent(GetParam().done, GetParam().total), GetParam().percent);
}
INSTANTIATE_TEST_SUITE_P(Shares, BackupPercent,
                         ::testing::Values(PercentCase{"oneThird", 1, 3, 33}, PercentCase{"twoThirds", 2, 3, 66},
                                           PercentCase{"all", 3, 3, 100}, PercentCase{"nothingToDo", 0, 0, 100},
                                           PercentCase{"large", 1, 3000000000LL, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
