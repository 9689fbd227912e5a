// Pictures decoded at their thumbnail's size: the same picture, orientation
// and aspect as decoding whole and scaling, from a file or from bytes.
#include "core/ThumbnailImage.h"

#include "TestHelpers.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Left half red, right half blue.
QByteArray picture(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The JPEG with an EXIF segment saying "rotate by 90 degrees" after its start.
QByteArray withExifRotation(const QByteArray& jpeg) {
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1") + QByteArray(2, '\0') + app1;
    qToBigEndian<quint16>(quint16(app1.size() + 2), segment.data() + 2);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

struct FitCase {
    const char* name;
    int w, h;
    const char* format;
    QSize box, expected;
};

class ThumbnailFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ThumbnailFit, FitsTheBoxKeepingAspectAndContent) {
    const FitCase& c = GetParam();
    const QByteArray bytes = picture(c.w, c.h, c.format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p"));
    testutil::writeFile(path, bytes);
    for (const QImage& image : {readThumbnailImage(bytes, c.format, c.box), readThumbnailImage(path, c.format, c.box)}) {
        ASSERT_EQ(image.size(), c.expected);
        if (c.expected.width() < 4)
            continue;
        const QColor left = image.pixelColor(0, image.height() / 2);
        const QColor right = image.pixelColor(image.width() - 1, image.height() / 2);
        EXPECT_GT(left.red(), 200);
        EXPECT_LT(left.blue(), 60);
        EXPECT_GT(right.blue(), 200);
        EXPECT_LT(right.red(), 60);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ThumbnailFit,
    ::testing::Values(FitCase{"bigJpeg", 4000, 3000, "JPEG", {120, 120}, {120, 90}},
                      FitCase{"tallJpeg", 600, 1600, "JPEG", {128, 128}, {48, 128}},
                      FitCase{"smallPngEnlarged", 30, 20, "PNG", {120, 120}, {120, 80}},
                      FitCase{"thinJpeg", 1, 1000, "JPEG", {120, 120}, {1, 120}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThumbnailImage, KeepsTheOrientationQImageLoadGives) {
    const QByteArray jpeg = withExifRotation(picture(400, 200, "JPEG"));
    const QImage whole = QImage::fromData(jpeg, "JPEG");
    ASSERT_FALSE(whole.isNull());
    const QImage thumb = readThumbnailImage(jpeg, "JPEG", QSize(120, 120));
    EXPECT_EQ(thumb.size(), whole.size().scaled(120, 120, Qt::KeepAspectRatio));
}

TEST(ThumbnailImage, NullForWhatIsNotThePicture) {
    EXPECT_TRUE(readThumbnailImage(QByteArray("not a picture"), "JPEG", QSize(120, 120)).isNull());
    EXPECT_TRUE(readThumbnailImage(picture(50, 50, "PNG"), "JPEG", QSize(120, 120)).isNull())
        << "a PNG read as JPEG fails, so callers try the next format";
    EXPECT_TRUE(readThumbnailImage(QStringLiteral("/nonexistent/p.jpg"), "JPEG", QSize(120, 120)).isNull());
}

}  // namespace
