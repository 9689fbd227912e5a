// The bookmarks, calendars and playlists restores: what each sends and what
// the cache keeps, against the simulated app.
#include "android/workers/AndroidRestoreBookmarksThread.h"
#include "android/workers/AndroidRestoreCalendarsThread.h"
#include "android/workers/AndroidRestorePlaylistThread.h"

#include "RestoreHarness.h"

#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalPlaylistDb.h"

#include <memory>

using loadertest::b64;
using loadertest::Outcome;
using restoretest::items;
using restoretest::shape;

namespace {

// Base64 of the text as a Latin-1 string, the form each field takes on the wire.
QString field(const QString& text) { return QString::fromLatin1(b64(text)); }

class RecordsRestore : public restoretest::RestoreTest {
protected:
    // Builds the thread with the simulated device, the cache database and the items, and runs it
    // to its end.
    template <typename Thread, typename Db, typename Items>
    Outcome restore(Db& db, const Items& list) {
        ProgressForm form(QStringLiteral("Transferring"));
        Thread thread(&device, &db, list, &form, nullptr);
        return loadertest::runLoader(form, thread);
    }
};

// With a null parent the node becomes a root at position 0. Otherwise it takes the next position
// among its parent's children and is appended to them.
_Bookmark* add(_Bookmark* parent, quint8 type, const QString& title, const QString& url = QString()) {
    auto* node = new _Bookmark(parent, type, title, url, parent ? int(parent->children.size()) : 0, QString());
    if (parent)
        parent->children << node;
    return node;
}

// "a/b/title" paths of the stored bookmarks.
void paths(const _Bookmark* node, const QString& prefix, QStringList& out) {
    // Only type 0 nodes, the bookmarks, are listed, and folders only lengthen the prefix. For
    // example, "a" under "N" under "R" gives "R/N/a".
    const QString path = prefix.isEmpty() ? node->title : prefix + QLatin1Char('/') + node->title;
    if (node->type == 0)
        out << path;
    for (const _Bookmark* child : node->children)
        paths(child, path, out);
}

TEST_F(RecordsRestore, BookmarksGoOutDepthFirstWithoutFoldersAndKeepTheirPathsInTheCache) {
    // The empty root folder sends nothing and adds nothing to the count of 4.
    std::unique_ptr<_Bookmark> root(add(nullptr, 1, QStringLiteral("R")));
    _Bookmark* folder = add(root.get(), 1, QStringLiteral("N"));
    add(folder, 0, QStringLiteral("a"), QStringLiteral("http://a.example/"));
    add(folder, 0, QStringLiteral("b"), QStringLiteral("http://b.example/"));
    add(root.get(), 0, QStringLiteral("c"), QStringLiteral("http://c.example/"));
    add(root.get(), 0, QStringLiteral("c again"), QStringLiteral("http://c.example/"));  // same folder and url
    std::unique_ptr<_Bookmark> empty(add(nullptr, 1, QStringLiteral("Empty")));

    LocalBookmarkDb db(cachePath(QStringLiteral("bookmarks.db")));
    const Outcome run = restore<AndroidRestoreBookmarksThread>(db, QList<_Bookmark*>{root.get(), empty.get()});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_EXPORT_BOOKMARKS_TO_ANDROID_SUC_4")});
    const auto line = [](const char* title, const char* url) {
        return QStringLiteral("$bookmark:%1,%2").arg(field(QLatin1String(title)), field(QLatin1String(url)));
    };
    // All four bookmarks go out depth first, a and b before c, with no line for any folder.
    EXPECT_EQ(items(receivedThrough(QStringLiteral("bookmarks"))),
              (QStringList{line("a", "http://a.example/"), line("b", "http://b.example/"),
                           line("c", "http://c.example/"), line("c again", "http://c.example/")}));
    QStringList stored;
    // The roots from load() belong to the caller, which deletes them.
    for (_Bookmark* r : db.load()) {
        paths(r, QString(), stored);
        delete r;
    }
    stored.sort();
    // "c again" shares folder and url with "c", so the cache keeps only the first even though the
    // phone got both.
    EXPECT_EQ(stored, (QStringList{"R/N/a", "R/N/b", "R/c"}));
}

TEST_F(RecordsRestore, OnlyEmptyFoldersSendNoBatch) {
    std::unique_ptr<_Bookmark> root(add(nullptr, 1, QStringLiteral("R")));
    add(root.get(), 1, QStringLiteral("N"));
    LocalBookmarkDb db(cachePath(QStringLiteral("bookmarks.db")));
    const Outcome run = restore<AndroidRestoreBookmarksThread>(db, QList<_Bookmark*>{root.get()});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_EXPORT_BOOKMARKS_TO_ANDROID_SUC_0")});
    // A tree without bookmarks sends only the closing line and counts 0.
    EXPECT_EQ(shape(receivedThrough(QStringLiteral("bookmarks"))), QStringList{"bye"});
}

// Starts at 600 + i * 3600 seconds UTC and lasts an hour. Reminder r is 15 * (r + 1) minutes with
// method 1.
_CalendarEvent event(int i, int reminders) {
    _CalendarEvent e(0, 0, QStringLiteral("Work"));
    e.start = QDateTime::fromSecsSinceEpoch(600 + i * 3600, Qt::UTC);
    e.end = e.start.addSecs(3600);
    e.summary = QStringLiteral("Meeting %1").arg(i);
    for (int r = 0; r < reminders; ++r) {
        _CalendarReminder reminder;
        reminder.minutes = 15 * (r + 1);
        reminder.method = 1;
        e.reminders << reminder;
    }
    return e;
}

TEST_F(RecordsRestore, EventsTravelWithTheirRemindersAndCountOnce) {
    LocalCalendarsDb db(cachePath(QStringLiteral("calendars.db")));
    QList<_CalendarEvent> events;
    for (int i = 0; i < 100; ++i)
        events << event(i, i == 0 ? 1 : 3);
    Outcome run = restore<AndroidRestoreCalendarsThread>(db, events);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_EXPORT_CALENDAR_EVENTS_TO_ANDROID_SUC_100")});
    // A single progress step, reached at the end.
    EXPECT_EQ(run.steps, (QList<loadertest::Step>{{100, "Events:100 / 100"}}));
    const QStringList lines = items(receivedThrough(QStringLiteral("calendars")));
    // One batch announced as 100, since it counts events, not lines.
    EXPECT_EQ(shape(sim.receivedLines(QStringLiteral("calendars"))), (QStringList{"batch 100", "bye"}));
    ASSERT_EQ(lines.size(), 100 + 1 + 99 * 3);
    // Start 600 and end 4200 are in seconds (600 + 3600).
    EXPECT_EQ(lines[0], QStringLiteral("$event:%1,600,4200,,%2,,0,,1")
                            .arg(field(QStringLiteral("Work")), field(QStringLiteral("Meeting 0"))));
    // Each event's reminders follow it directly.
    EXPECT_EQ(lines[1], QStringLiteral("$reminder:15,1"));
    EXPECT_EQ(db.count(), 100);

    // Sent again, kept once.
    run = restore<AndroidRestoreCalendarsThread>(db, QList<_CalendarEvent>{event(0, 1)});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(db.count(), 100);
}

TEST_F(RecordsRestore, PlaylistNameAndMembersGoOutAsBase64) {
    LocalPlaylistDb db(cachePath(QStringLiteral("playlists.db")));
    _Playlist road;
    road.name = QStringLiteral("Road");
    road.members = QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    const Outcome run = restore<AndroidRestorePlaylistThread>(db, QList<_Playlist>{road, road});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_EXPORT_PLAYLISTS_TO_ANDROID_SUC_2")});
    // The members are joined with "/" into one base64 field.
    const QString line = QStringLiteral("$playlist:%1,%2").arg(field(QStringLiteral("Road")),
                                                             field(QStringLiteral("a.mp3/b.mp3")));
    // Both identical playlists reach the phone and count toward the 2, but the cache keeps one.
    EXPECT_EQ(items(receivedThrough(QStringLiteral("playlists"))), (QStringList{line, line}));
    const QList<_Playlist> stored = db.load();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].members, road.members);
}

}  // namespace
