// The bookmarks page opened on 20k bookmarks in 1k folders and the calendar
// page on 20k events, each beside its store's own load of the same file: a
// page should cost at most twice the load.
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "shell/ItemModelMain.h"
#include "ui/pim/BookmarksMainForm.h"
#include "ui/pim/CalendarMainForm.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFolders = 1000;
constexpr int kPerFolder = 20;
constexpr int kEvents = 20000;
constexpr int kCalendars = 20;

// One local database folder with both files.
struct Fixture {
    QTemporaryDir dir;
    QString folder;
    Fixture() {
        folder = dir.filePath(QStringLiteral("local_databases/Bench"));
        QDir().mkpath(folder);
        LocalBookmarkDb bookmarks(QDir(folder).filePath(QStringLiteral("bookmarks.db")));
        bookmarks.beginTransaction();
        for (int f = 0; f < kFolders; ++f) {
            auto root = std::make_unique<_Bookmark>(nullptr, 1, QStringLiteral("Folder %1").arg(f), QString(), f,
                                                    QString());
            for (int b = 0; b < kPerFolder; ++b)
                root->children.append(new _Bookmark(root.get(), 0, QStringLiteral("Page %1.%2").arg(f).arg(b),
                                                    QStringLiteral("https://site%1.example/page/%2").arg(f).arg(b),
                                                    b, QString()));
            bookmarks.insertBookmarkTree(root.get(), nullptr);
        }
        bookmarks.endTransaction(true);

        LocalCalendarsDb calendars(QDir(folder).filePath(QStringLiteral("calendars.db")));
        calendars.beginTransaction();
        QList<qint64> ids;
        for (int c = 0; c < kCalendars; ++c)
            ids << calendars.insertCalendar(QStringLiteral("Calendar %1").arg(c), QString::number(c));
        const QDateTime first(QDate(2010, 1, 1), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < kEvents; ++i) {
            _CalendarEvent e(0, ids[i % kCalendars], QStringLiteral("Calendar %1").arg(i % kCalendars));
            e.summary = QStringLiteral("Event %1").arg(i);
            e.start = first.addSecs(qint64(i) * 3600);
            e.end = e.start.addSecs(1800);
            e.rrule = i % 7 == 0 ? QStringLiteral("FREQ=WEEKLY") : QString();
            calendars.insertEvent(e.calendarId, e, nullptr);
        }
        calendars.endTransaction(true);
    }
    QString file(const char* name) const { return QDir(folder).filePath(QLatin1String(name)); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BookmarkStoreLoad(benchmark::State& state) {
    const QString path = fixture().file("bookmarks.db");
    for (auto _ : state) {
        LocalBookmarkDb db(path);
        const QList<_Bookmark*> roots = db.load();
        benchmark::DoNotOptimize(roots.size());
        qDeleteAll(roots);
    }
}

void BM_BookmarksPageOpen(benchmark::State& state) {
    ItemModelMain tree;
    auto* node = tree.addLocalDbNode(QDir(fixture().folder), {});
    for (auto _ : state) {
        BookmarksMainForm page(node, tree.devicesRoot);
        if (page.lbCount->text() != QStringLiteral("Total:%1").arg(kFolders * kPerFolder))
            state.SkipWithError("the page did not count every bookmark");
    }
}

void BM_CalendarStoreLoad(benchmark::State& state) {
    const QString path = fixture().file("calendars.db");
    for (auto _ : state) {
        LocalCalendarsDb db(path);
        benchmark::DoNotOptimize(db.load());
    }
}

void BM_CalendarPageOpen(benchmark::State& state) {
    ItemModelMain tree;
    auto* node = tree.addLocalDbNode(QDir(fixture().folder), {});
    for (auto _ : state) {
        CalendarMainForm page(node, tree.devicesRoot);
        if (page.lbCount->text() != QStringLiteral("Total: %1").arg(kEvents))
            state.SkipWithError("the page did not count every event");
    }
}

BENCHMARK(BM_BookmarkStoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookmarksPageOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarStoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarPageOpen)->Unit(benchmark::kMillisecond);

}  // namespace
