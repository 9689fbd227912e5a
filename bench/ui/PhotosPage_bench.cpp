// A stored album of 5k pictures whose thumbnails are already made, shown by
// the photos page and scrolled end to end, each screen painted with its own
// thumbnails (which the page decodes off the GUI thread) before the next,
// beside loading the same thumbnail files into QImages: the page should cost
// at most 1.5 times the plain loads.
#include "android/AndroidDevice.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "gui/MyListView.h"
#include "ui/media/PhotosMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPictures = 5000;

struct Fixture {
    QTemporaryDir dir;
    QString stored;
    QStringList thumbnails;
    Fixture() {
        stored = dir.filePath(QStringLiteral("phone"));
        const QString album = stored + QStringLiteral("/photos/Camera");
        QDir().mkpath(album);
        QImage thumb(128, 128, QImage::Format_RGB32);
        thumb.fill(Qt::darkCyan);
        QByteArray bytes;
        {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(Qt::red);
            picture.save(album + QStringLiteral("/template.jpg"), "JPEG");
        }
        for (int i = 0; i < kPictures; ++i) {
            const QString base = album + QStringLiteral("/IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
            QFile::copy(album + QStringLiteral("/template.jpg"), base + QStringLiteral(".jpg"));
            thumb.save(base + QStringLiteral(".thm"), "JPEG");
            thumbnails << base + QStringLiteral(".thm");
        }
        QFile::remove(album + QStringLiteral("/template.jpg"));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LoadThumbnailsIntoImages(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 pixels = 0;
        for (const QString& file : f.thumbnails)
            pixels += QImage(file, "JPEG").width();
        benchmark::DoNotOptimize(pixels);
    }
}

void BM_PageShownAndScrolled(benchmark::State& state) {
    Fixture& f = fixture();
    ItemModelMain tree;
    PageSources sources{&tree};
    AndroidDevice device;
    device.virtualFolder = f.stored;
    device.uid = QStringLiteral("bench");
    auto* node = tree.addAndroidDeviceNode(device);
    for (auto _ : state) {
        PhotosMainForm page(NodePhotos, sources.of(node));
        page.resize(954, 640);
        page.show();
        QScrollBar* bar = page.iconPhotos->verticalScrollBar();
        // The grid lays its rows out in batches: wait until all are placed.
        const QModelIndex lastRow = page.photoModel.index(kPictures - 1, 0);
        for (int i = 0; i < 100000 && page.iconPhotos->visualRect(lastRow).isEmpty(); ++i)
            QCoreApplication::processEvents();
        // One screen at a time, each painted with its thumbnails, to the end.
        for (int y = 0;; y += bar->pageStep()) {
            bar->setValue(y);
            page.iconPhotos->viewport()->repaint();
            // Each thumbnail that arrives repaints its own cell.
            while (page.photoModel.thumbnailsAwaited() > 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            if (y >= bar->maximum())
                break;
        }
        if (!page.iconPhotos->viewport()->rect().intersects(page.iconPhotos->visualRect(lastRow)))
            state.SkipWithError("the last row was never shown");
        benchmark::DoNotOptimize(page.photoModel.rowCount());
    }
}

// Wall time: the page decodes its thumbnails on other threads.
BENCHMARK(BM_LoadThumbnailsIntoImages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageShownAndScrolled)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
