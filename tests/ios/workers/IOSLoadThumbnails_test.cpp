// Thumbnails of a device's pictures fetched over the fake file service into
// the device cache, announced by position.
#include "AfcFixture.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadThumbnailsThread.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Encodes a solid image of the given size and colour into the named format in memory, so the fake
// device serves bytes a real decoder can read and each source can be told apart by its colour.
QByteArray picture(const char* format, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class LoadThumbnails : public AfcFixture {
protected:
    void SetUp() override {
        AfcFixture::SetUp();
        device.device = kUdid;
        device.uniqueDeviceId = kUdid;
        // Thumbnail files outlive a run (and a test): start without any.
        QDir(device.cacheDir().filePath(QStringLiteral("thumbnails"))).removeRecursively();
    }
    // Writes the bytes at the device path under root(), where the fake file service reads; a size
    // of zero or more then resizes the file, so it can claim a length past its content, as D.JPG
    // does at kMaxSource + 1.
    void deviceFile(const QString& path, const QByteArray& bytes, qint64 size = -1) {
        const QString host = root() + path;
        QDir().mkpath(QFileInfo(host).path());
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        if (size >= 0)
            f.resize(size);
    }
    // Only the path and the device thumbnail path are set; an empty thumb names no thumbnail on
    // the device.
    static _Photo photo(const QString& path, const QString& thumb = QString()) {
        _Photo p;
        p.path = path;
        p.thumbPath = thumb;
        return p;
    }
    // Runs the queue to its end; the positions announced.
    QList<int> fetch(IOSLoadThumbnailsThread& thread, const QList<_Photo>& queue) {
        // The spy is attached before start so no refresh is missed, and wait() returns only after
        // the run, so the spy then holds every position announced.
        QSignalSpy spy(&thread, &IOSLoadThumbnailsThread::refresh);
        thread.setQueue(queue);
        thread.start();
        thread.wait();
        QList<int> positions;
        for (const QList<QVariant>& args : spy)
            positions << args.value(0).toInt();
        return positions;
    }

    IOSDevice device;
};

// Of the seven entries only 0 and 2 are announced: 0 has its blue device thumbnail, 1 has no path,
// 2 names a missing thumbnail and falls back to B.JPG itself, 3 repeats A's path and so A's file,
// 4 is a video no decoder reads, 5 is over kMaxSource and 6 is not on the device.
TEST_F(LoadThumbnails, DeviceThumbnailsThenTheFilesThemselves) {
    deviceFile(QStringLiteral("/DCIM/100APPLE/A.JPG"), picture("JPEG", {400, 300}, Qt::red));
    deviceFile(QStringLiteral("/DCIM/.THMB/05/100APPLE___A.JPG.5"), picture("PNG", {64, 64}, Qt::blue));
    deviceFile(QStringLiteral("/DCIM/100APPLE/B.JPG"), picture("JPEG", {100, 200}, Qt::green));
    deviceFile(QStringLiteral("/DCIM/100APPLE/C.MOV"), QByteArray(5000, 'v'));
    deviceFile(QStringLiteral("/DCIM/100APPLE/D.JPG"), picture("JPEG", {10, 10}, Qt::red),
               IOSLoadThumbnailsThread::kMaxSource + 1);
    IOSLoadThumbnailsThread thread(&device);
    const QList<_Photo> queue{photo(QStringLiteral("/DCIM/100APPLE/A.JPG"), QStringLiteral("/DCIM/.THMB/05/100APPLE___A.JPG.5")),
                              photo(QString()),
                              photo(QStringLiteral("/DCIM/100APPLE/B.JPG"), QStringLiteral("/DCIM/.THMB/none")),
                              photo(QStringLiteral("/DCIM/100APPLE/A.JPG")),
                              photo(QStringLiteral("/DCIM/100APPLE/C.MOV")),
                              photo(QStringLiteral("/DCIM/100APPLE/D.JPG")),
                              photo(QStringLiteral("/DCIM/100APPLE/gone.JPG"))};
    EXPECT_EQ(fetch(thread, queue), (QList<int>{0, 2}));
    const QImage a(thread.thumbnailFile(queue[0]), "JPEG");
    // The 64x64 device thumbnail still comes out at 128x128.
    ASSERT_EQ(a.size(), QSize(128, 128));
    EXPECT_GT(qBlue(a.pixel(64, 64)), 200);  // the device's own (blue) thumbnail
    const QImage b(thread.thumbnailFile(queue[2]), "JPEG");
    EXPECT_GT(qGreen(b.pixel(64, 64)), 200);
    // B.JPG is 100x200, so fitted into 128x128 it is 64x128, spanning x 32 to 96; x 2 falls in the
    // white padding.
    EXPECT_GT(qRed(b.pixel(2, 64)), 240);  // centred on white
    EXPECT_FALSE(QFile::exists(thread.thumbnailFile(queue[4])));
    EXPECT_FALSE(QFile::exists(thread.thumbnailFile(queue[5])));
    EXPECT_EQ(QFileInfo(thread.thumbnailFile(queue[0])).fileName(),
              QString::fromLatin1(QCryptographicHash::hash("/DCIM/100APPLE/A.JPG", QCryptographicHash::Md5).toHex()));
    // A second start finds every thumbnail made and fetches nothing; the
    // video no decoder here reads is not read whole again.
    afc->clearRequests();
    // The requests of the first run were cleared, so only this run's requests are checked.
    EXPECT_TRUE(fetch(thread, queue).isEmpty());
    for (const FakeAfcRequest& r : afc->requests())
        EXPECT_FALSE(r.params.contains("C.MOV")) << r.params.toStdString();
}

// With an empty thumbPath the thumbnail is still found at /PhotoData/Thumbnails/V2/ followed by
// the file's own path and 5005.JPG.
TEST_F(LoadThumbnails, TheNewerLayoutKeepsThumbnailsBesideThePath) {
    deviceFile(QStringLiteral("/DCIM/100APPLE/V.JPG"), picture("JPEG", {400, 300}, Qt::red));
    deviceFile(QStringLiteral("/PhotoData/Thumbnails/V2/DCIM/100APPLE/V.JPG/5005.JPG"), picture("JPEG", {50, 50}, Qt::blue));
    IOSLoadThumbnailsThread thread(&device);
    const QList<_Photo> queue{photo(QStringLiteral("/DCIM/100APPLE/V.JPG"))};
    EXPECT_EQ(fetch(thread, queue), QList<int>{0});
    EXPECT_GT(qBlue(QImage(thread.thumbnailFile(queue[0]), "JPEG").pixel(64, 64)), 200);
}

TEST_F(LoadThumbnails, StopReturnsAtOnceWhenIdle) {
    IOSLoadThumbnailsThread thread(&device);
    thread.stop();
    thread.setQueue({photo(QStringLiteral("/missing.jpg"))});
    EXPECT_TRUE(fetch(thread, {photo(QStringLiteral("/missing.jpg"))}).isEmpty());
}

}  // namespace
