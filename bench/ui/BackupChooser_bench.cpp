// The iTunes backup chooser opened over 10 and over 100 backups of a device
// with 300 apps (each "Manifest.plist" as manifestOf(300) writes it, XML or
// binary, each backup a file of its own), shown offscreen until every backup
// is listed. Counters: stall_ms, the GUI thread's longest stall
// (GuiStallMeter; the dialog's construction and first paint included, the
// process's first dialog not); own_ms, the longest stall less its wait for a
// processor (the thread's own work and what it waited on besides);
// gui_cpu_ms, the most processor time the GUI thread spent in one stall;
// waited_ms, how long the longest stall waited for a processor; listed_ms,
// the time until the last row; peak_rss_mb, the process's largest resident
// size so far. Then one summary read against its parse.
// Goals: own_ms at most 50 in either format and number; a summary read at
// most twice its parse.
// Measured (clang -O2, 3 runs, on 8 processors shared with other builds, load
// 7 to 9): 10 backups: XML own_ms 7 to 20, stall_ms 7 to 143 (waited_ms 0 to
// 138), listed_ms 270 to 555; binary own_ms 3 to 9, stall_ms 3 to 9,
// listed_ms 15 to 21. 100 backups: XML own_ms 11 to 19, stall_ms 14 to 42,
// listed_ms 453 to 633; binary own_ms 6 to 18, stall_ms 6 to 21, listed_ms 71
// to 161; peak_rss_mb 200. A summary read: XML 17 to 20 ms, 1.07 to 1.34
// times its parse; binary 2.6 to 3.2 ms, 1.73 to 1.94 times.
// Before, with the reads on Qt's global pool, each into fresh memory (same
// machine and load): 10 XML backups own_ms 263 (the GUI thread waited on
// pieces of its paints queued there behind the reads), stall_ms 321,
// listed_ms 1530; 100 XML own_ms 126, stall_ms 267, listed_ms 11200; 100
// binary own_ms 29; peak_rss_mb 293; a summary read XML 350 ms, 21 times its
// parse (first touches of fresh pages are dear on this virtual machine),
// binary 2.1 times. Earlier still the dialog read every summary in its
// constructor: 10 XML backups stall_ms 12400.
#include "GuiStallMeter.h"
#include "ManifestPlist.h"
#include "gui/MessageBoxes.h"
#include "ios/backup/BackupManifest.h"
#include "ios/device/PlistNode.h"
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

// count backup folders whose summaries are the same list in format, each
// its own file as the user's backups are.
struct Backups {
    QTemporaryDir dir;
    Backups(int format, int count) {
        const QByteArray summary = manifestOf(300).toPlistData(format);
        for (int i = 0; i < count; ++i) {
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

// Args: the format of the summaries (CFType::PlistFormat), the number of
// backups.
void BM_ChooserListsEveryBackup(benchmark::State& state) {
    warmUp();
    const int count = int(state.range(1));
    const Backups backups(int(state.range(0)), count);
    qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", QFile::encodeName(backups.dir.path()));
    const MessageBoxHandler previous =
        setMessageBoxHandler([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
            return int(QMessageBox::Ok);
        });
    qint64 stall = 0, busiest = 0, waited = 0, own = 0, listed = 0;
    int rows = count;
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
        own = std::max(own, meter.own());
        rows = std::min(rows, chooser.findChild<QTreeView*>()->model()->rowCount());
    }
    setMessageBoxHandler(previous);
    qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
    if (rows != count)
        state.SkipWithError("not every backup was listed");
    state.counters["stall_ms"] = double(stall);
    state.counters["gui_cpu_ms"] = double(busiest);
    state.counters["waited_ms"] = double(waited);
    state.counters["own_ms"] = double(own);
    state.counters["listed_ms"] = double(listed);
    state.counters["peak_rss_mb"] = peakRssMb();
}

BENCHMARK(BM_ChooserListsEveryBackup)
    ->ArgNames({"format", "backups"})
    ->Args({CFType::XmlFormat, 10})
    ->Args({CFType::BinaryFormat, 10})
    ->Args({CFType::XmlFormat, 100})
    ->Args({CFType::BinaryFormat, 100})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arg: the format. One summary read as the chooser's reads make it after
// their first on a thread (BackupManifest::readManifestPlist into the buffer
// of the previous, the file warm) against the parse of its bytes
// (PlistNode::fromData, the tree freed untimed) and the freeing of that tree.
// Counters: read_ms, parse_ms, free_ms and read_per_parse.
void BM_SummaryReadAgainstItsParse(benchmark::State& state) {
    const QByteArray summary = manifestOf(300).toPlistData(int(state.range(0)));
    QTemporaryDir dir;
    Backups::write(dir.filePath(QStringLiteral("Manifest.plist")), summary);
    QByteArray buffer;
    BackupManifest(dir.path()).readManifestPlist(buffer);
    qint64 readNs = 0, parseNs = 0, freeNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        BackupManifest backup(dir.path());
        backup.readManifestPlist(buffer);
        readNs += clock.nsecsElapsed();
        clock.restart();
        {
            const PlistNode tree = PlistNode::fromData(summary);
            parseNs += clock.nsecsElapsed();
            clock.restart();
        }
        freeNs += clock.nsecsElapsed();
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = double(readNs) / 1e6 / n;
    state.counters["parse_ms"] = double(parseNs) / 1e6 / n;
    state.counters["free_ms"] = double(freeNs) / 1e6 / n;
    state.counters["read_per_parse"] = double(readNs) / double(parseNs);
}

BENCHMARK(BM_SummaryReadAgainstItsParse)
    ->ArgName("format")
    ->Arg(CFType::XmlFormat)
    ->Arg(CFType::BinaryFormat)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
