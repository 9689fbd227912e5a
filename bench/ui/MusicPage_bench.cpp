// An iPhone's music library of 5k tracks opened in the music page: the media
// library copied from the simulated device and every track looked up there.
// Real time (the device answers from its own thread) beside gui_stall_ms,
// the GUI thread's longest stall meanwhile (GuiStallMeter.h): the goal is no
// stall over 50 ms.
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/media/MusicMainForm.h"

#include "BenchIPhone.h"
#include "GuiStallMeter.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTracks = 5000;
const QString kUdid = QStringLiteral("bench-music");

// The fake device: a media library of kTracks tracks, each file present.
struct Device {
    Device() {
        const QString root = phone.root();
        QDir().mkpath(root + QStringLiteral("/iTunes_Control/iTunes"));
        QDir().mkpath(root + QStringLiteral("/iTunes_Control/Music/F00"));
        Sqlite3DB db;
        db.openThrow(root + QStringLiteral("/iTunes_Control/iTunes/MediaLibrary.sqlitedb"),
                     Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        QString script = QStringLiteral(
            "create table item(item_pid integer, base_location_id integer);"
            "create table base_location(base_location_id integer, path text);"
            "create table item_extra(item_pid integer, title text, file_size integer, total_time_ms integer,"
            " location text);"
            "insert into base_location values(1,'iTunes_Control/Music/F00');begin;");
        for (int i = 0; i < kTracks; ++i) {
            script += QStringLiteral("insert into item values(%1,1);insert into item_extra values(%1,'Track %1',"
                                     "4096,200000,'T%1.mp3');")
                          .arg(i);
            QFile f(QStringLiteral("%1/iTunes_Control/Music/F00/T%2.mp3").arg(root).arg(i));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        script += QStringLiteral("commit;");
        db.exec(script, error);
        phone.attach();
    }
    BenchIPhone phone{kUdid};
};

void BM_LibraryOpenedInPage(benchmark::State& state) {
    static Device device;
    ItemModelMain tree;
    PageSources sources{&tree};
    auto* node = tree.addIOSDeviceNode(device.phone.record());
    qint64 stall = 0;
    for (auto _ : state) {
        GuiStallMeter meter;
        MusicMainForm page(NodeMusic, sources.of(node));
        stall = std::max(stall, meter.finish());
        if (page.model.rowCount() != kTracks)
            state.SkipWithError("the library was not read");
    }
    state.counters["gui_stall_ms"] = double(stall);
}

BENCHMARK(BM_LibraryOpenedInPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
