// The call history page opened on a local database of 50k calls and 10k
// selected calls deleted, beside the store's own load of the same file and a
// plain delete of the same ids in one transaction: the page should cost at
// most twice the load and the plain delete together.
#include "localdb/LocalCallHistoryDb.h"
#include "shell/ItemModelMain.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "ui/messages/CallHistoryMainForm.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 50000;
constexpr int kDeleted = 10000;

// A template "calls.db" of kCalls calls, copied into a fresh local database
// folder before each run (the runs delete from it).
struct Fixture {
    QTemporaryDir dir;
    QString templateFile;
    QString folder;
    Fixture() {
        templateFile = dir.filePath(QStringLiteral("template.db"));
        folder = dir.filePath(QStringLiteral("local_databases/Bench"));
        QDir().mkpath(folder);
        LocalCallHistoryDb db(templateFile);
        db.beginTransaction();
        for (int i = 0; i < kCalls; ++i) {
            _CallRecord c;
            c.address = QStringLiteral("+1555%1").arg(i % 5000, 7, 10, QLatin1Char('0'));
            c.date = QDateTime::fromSecsSinceEpoch(1500000000 + qint64(i) * 600);
            c.duration = i % 900;
            c.flags = 4 + i % 2;
            c.name = QStringLiteral("Person %1").arg(i % 5000);
            db.insertCall(c);
        }
        db.endTransaction(true);
        db.close();
    }
    QString fresh() {
        const QString path = QDir(folder).filePath(QStringLiteral("calls.db"));
        QFile::remove(path);
        QFile::copy(templateFile, path);
        return path;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The ids of the newest kDeleted calls: the rows the page selects.
QList<qint64> newestIds(LocalCallHistoryDb& db) {
    QList<qint64> ids;
    for (const _CallRecord& c : db.load().mid(0, kDeleted))
        ids << c.id;
    return ids;
}

void BM_StoreLoad(benchmark::State& state) {
    Fixture& f = fixture();
    const QString path = f.fresh();
    for (auto _ : state) {
        LocalCallHistoryDb db(path);
        benchmark::DoNotOptimize(db.load());
    }
}

void BM_PlainDeleteInOneTransaction(benchmark::State& state) {
    Fixture& f = fixture();
    QList<qint64> ids;
    {
        LocalCallHistoryDb db(f.fresh());
        ids = newestIds(db);
    }
    for (auto _ : state) {
        state.PauseTiming();
        LocalCallHistoryDb db(f.fresh());
        state.ResumeTiming();
        db.beginTransaction();
        for (qint64 id : ids)
            db.deleteCall(id);
        db.endTransaction(true);
    }
}

void BM_PageOpenAndDeleteSelected(benchmark::State& state) {
    Fixture& f = fixture();
    ItemModelMain tree;
    auto* node = tree.addLocalDbNode(QDir(f.folder), {});
    const MessageBoxHandler previous = setMessageBoxHandler(
        [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons buttons) {
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    for (auto _ : state) {
        state.PauseTiming();
        f.fresh();
        state.ResumeTiming();
        CallHistoryMainForm page(node, tree.devicesRoot);
        const QItemSelection rows(page.model.index(0, 0), page.model.index(kDeleted - 1, 0));
        page.listCalls->selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        page.runAction("miDelete");
        if (page.model.rowCount() != kCalls - kDeleted)
            state.SkipWithError("the selected calls were not deleted");
    }
    setMessageBoxHandler(previous);
}

BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDeleteInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOpenAndDeleteSelected)->Unit(benchmark::kMillisecond);

}  // namespace
