// A folder of 10k entries on the simulated device's file service, opened in
// the file system page (listed, its rows added, expanded and painted), beside
// listing the same folder with listAfcFolder alone: the page should cost at
// most 1.5 times the plain listing. Real time: the device answers from its
// own thread. gui_stall_ms is the GUI thread's longest stall while the page
// opens the folder (GuiStallMeter.h): the goal is no stall over 50 ms.
// gui_busy_ms is the GUI thread's own processor time in its longest run, the
// part of a stall that a loaded machine does not add.
#include "AfcConnection.h"
#include "FakeInstallationProxyService.h"
#include "core/FileItem.h"
#include "ios/workers/afcfilelisting.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"
#include "mobiledevice.h"
#include "ui/pim/FileSysMainForm.h"

#include "BenchIPhone.h"
#include "GuiStallMeter.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 10000;
const QString kUdid = QStringLiteral("bench-filesys");
const QString kFolder = QStringLiteral("Big");

// The fake device: no apps, and a media area holding "/Big" with kEntries files.
struct Device {
    Device() {
        const QString root = phone.root();
        QDir().mkpath(root + QLatin1Char('/') + kFolder);
        for (int i = 0; i < kEntries; ++i) {
            QFile f(QStringLiteral("%1/%2/file_%3.txt").arg(root, kFolder).arg(i, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        phone.backend->addService(QString::fromLatin1(FakeInstallationProxyService::kName), [](const QString&) {
            return std::make_unique<FakeInstallationProxyService>(
                QList<QByteArray>{FakeInstallationProxyService::reply({}, QStringLiteral("Complete"))});
        });
        phone.attach();
    }
    BenchIPhone phone{kUdid};
};

Device& device() {
    static Device d;
    return d;
}

void BM_ListAfcFolder(benchmark::State& state) {
    device();
    AfcConnection connection(kUdid);
    connection.start();
    for (auto _ : state) {
        const QList<_FileItem*> items = listAfcFolder(connection, QLatin1Char('/') + kFolder, nullptr, QString());
        if (items.size() != kEntries)
            state.SkipWithError("short listing");
        qDeleteAll(items);
    }
}

void BM_FolderOpenedInPage(benchmark::State& state) {
    ItemModelMain tree;
    auto* node = tree.addIOSDeviceNode(device().phone.record());
    {
        // A page opens in a window that has painted text and shown dialogs
        // already: the process's first font and style set-up is no page's stall.
        FileSysMainForm warm(node, tree.devicesRoot);
        warm.show();
        warm.treeFiles->viewport()->repaint();
    }
    qint64 stall = 0;
    qint64 busy = 0;
    for (auto _ : state) {
        GuiStallMeter meter;
        FileSysMainForm page(node, tree.devicesRoot);
        page.resize(900, 640);
        page.show();
        const QModelIndex media = page.model.index(1, 0);
        const QModelIndex folder = page.model.index(0, 0, media);
        page.treeFiles->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        page.treeFiles->expand(media);
        page.treeFiles->expand(folder);
        page.treeFiles->viewport()->repaint();
        stall = std::max(stall, meter.finish());
        busy = std::max(busy, meter.busiest());
        if (page.model.rowCount(folder) != kEntries)
            state.SkipWithError("the folder was not listed");
    }
    state.counters["gui_stall_ms"] = double(stall);
    state.counters["gui_busy_ms"] = double(busy);
}

BENCHMARK(BM_ListAfcFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderOpenedInPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
