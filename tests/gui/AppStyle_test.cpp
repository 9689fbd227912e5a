/*
 * Checks that the style sheet is read from resources once and then returned from a cache, and that
 * fitThumbnail scales an image into a box and pads the short side with white.
 */
#include "gui/AppStyle.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStyle, StyleSheetComesFromTheResourcesAndStaysTheSame) {
    const QString css = appStyleSheet();
    EXPECT_TRUE(css.contains(QLatin1String("#ProgressForm")));
    EXPECT_TRUE(css.contains(QLatin1String("QMessageBox")));
    EXPECT_EQ(appStyleSheet().constData(), css.constData());  // the cached text, not a new read
}

TEST(AppStyle, WideThumbnailGetsWhiteBandsAboveAndBelow) {
    QImage image(256, 128, QImage::Format_RGB32);
    image.fill(Qt::red);
    // 256x128 scaled to 128 wide becomes 128x64, centred with white rows 0 to 31 above and 96 to
    // 127 below.
    fitThumbnail(image, QSize(128, 128));
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(image.pixel(64, 31), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(64, 32), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(64, 95), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(64, 96), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 64), qRgb(255, 0, 0));
}

TEST(AppStyle, NullThumbnailStaysNull) {
    QImage image;
    fitThumbnail(image, QSize(128, 128));
    EXPECT_TRUE(image.isNull());
}

}  // namespace
