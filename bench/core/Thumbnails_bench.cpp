// The thumbnails of a bubble page of 50 twelve-megapixel photos made from
// scratch (attachmentThumbnail, the empty cache made outside the timing),
// beside decoding the same 50 pictures whole in the same run. Goal: the
// thumbnails at most a quarter of the whole decodes.
#include "core/MsgAttachment.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPictures = 50;

struct Fixture {
    QTemporaryDir dir;
    QList<_MsgAttachment> pictures;
    Fixture() {
        // Detail everywhere, so the decoder has the work of a real photo.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x / 7) & 0xFF, (y / 5) & 0xFF, int(random.bounded(256)));
        }
        for (int i = 0; i < kPictures; ++i) {
            _MsgAttachment a;
            a.localPath = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            QPainter(&photo).fillRect(i * 10, 0, 10, 10, Qt::white);  // each file its own
            photo.save(a.localPath, "JPEG", 90);
            pictures << a;
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_DecodeWhole(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 pixels = 0;
        for (const _MsgAttachment& a : f.pictures)
            pixels += QImage(a.localPath, "JPEG").width();
        benchmark::DoNotOptimize(pixels);
    }
}

void BM_AttachmentThumbnails(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        QDir(messagePictureDir(f.pictures.first().localPath)).removeRecursively();
        state.ResumeTiming();
        for (const _MsgAttachment& a : f.pictures)
            benchmark::DoNotOptimize(attachmentThumbnail(a));
    }
}

BENCHMARK(BM_DecodeWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttachmentThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
