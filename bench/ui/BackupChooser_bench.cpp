// The iTunes backup chooser opened over 10 backups of a device with 300 apps
// (each "Manifest.plist" as manifestOf(300) writes it, XML or binary), shown
// offscreen until every backup is listed. Counters: stall_ms, the GUI
// thread's longest stall (GuiStallMeter; the dialog's construction and first
// paint included, the process's first dialog not); gui_cpu_ms, the most processor time the GUI thread spent
// in one such stall, and waited_ms, how long it waited for a processor in
// the longest (on a loaded machine the stall is mostly that); listed_ms, the time until the last row; peak_rss_mb, the
// process's largest resident size so far.
// Goal: stall_ms at most 50 in either format.
// Measured (clang -O2, 3 runs, on 8 processors shared with other builds, load
// 9 to 13): XML stall_ms 120 to 162, all but 3 to 8 ms of it waited_ms,
// gui_cpu_ms 13 to 18, listed_ms 4300 to 4800; binary stall_ms 17 to 176
// (waited_ms 6 to 172), gui_cpu_ms 9 to 14, listed_ms 390 to 670; peak_rss_mb
// 300 to 326 (four reads at once). Met for what the chooser itself holds the
// GUI thread; not on such a loaded machine, where a GUI thread that does
// nothing beside four busy threads also waits 36 to 145 ms. Before, the
// dialog read every summary in its constructor: XML stall_ms 12400, all of it
// gui_cpu_ms; binary 110.
#include "GuiStallMeter.h"
#include "ManifestPlist.h"
#include "gui/MessageBoxes.h"
#include "ui/pagebase/LoadItunesBackupDlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

namespace {

constexpr int kBackups = 10;

// kBackups backup folders whose summaries are the same list in format.
struct Backups {
    QTemporaryDir dir;
    explicit Backups(int format) {
        const QByteArray summary = manifestOf(300).toPlistData(format);
        for (int i = 0; i < kBackups; ++i) {
            const QDir folder(dir.filePath(QStringLiteral("backup%1").arg(i)));
            folder.mkpath(QStringLiteral("."));
            write(folder.filePath(QStringLiteral("Manifest.plist")), summary);
            // Only looked for: the chooser lists a backup without reading its index.
            write(folder.filePath(QStringLiteral("Manifest.mbdb")), QByteArray("mbdb\x05\x00", 6));
        }
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
};

// Opens the chooser until it has listed what root holds.
void openUntilListed(LoadItunesBackupDlg& chooser) {
    chooser.show();
    QEventLoop loop;
    QObject::connect(&chooser, &LoadItunesBackupDlg::listed, &loop, &QEventLoop::quit);
    if (chooser.listing())
        loop.exec();
}

// The process's first dialog loads fonts and the style once, as the
// application has when the user opens the chooser: out of the measure.
void warmUp() {
    static const bool warm = [] {
        const QTemporaryDir empty;
        qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", QFile::encodeName(empty.path()));
        LoadItunesBackupDlg chooser;
        openUntilListed(chooser);
        return true;
    }();
    (void)warm;
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// Arg: the format of the summaries (CFType::PlistFormat).
void BM_ChooserListsEveryBackup(benchmark::State& state) {
    warmUp();
    const Backups backups(int(state.range(0)));
    qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", QFile::encodeName(backups.dir.path()));
    const MessageBoxHandler previous =
        setMessageBoxHandler([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
            return int(QMessageBox::Ok);
        });
    qint64 stall = 0, busiest = 0, waited = 0, listed = 0;
    int rows = kBackups;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        GuiStallMeter meter;
        LoadItunesBackupDlg chooser;
        openUntilListed(chooser);
        listed = std::max(listed, clock.elapsed());
        if (const qint64 longest = meter.finish(); longest >= stall) {
            stall = longest;
            waited = meter.waited();
        }
        busiest = std::max(busiest, meter.busiest());
        rows = std::min(rows, chooser.findChild<QTreeView*>()->model()->rowCount());
    }
    setMessageBoxHandler(previous);
    qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
    if (rows != kBackups)
        state.SkipWithError("not every backup was listed");
    state.counters["stall_ms"] = double(stall);
    state.counters["gui_cpu_ms"] = double(busiest);
    state.counters["waited_ms"] = double(waited);
    state.counters["listed_ms"] = double(listed);
    state.counters["peak_rss_mb"] = peakRssMb();
}

BENCHMARK(BM_ChooserListsEveryBackup)
    ->ArgName("format")
    ->Arg(CFType::XmlFormat)
    ->Arg(CFType::BinaryFormat)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
