#include "core/MsgAttachment.h"

#include "TestHelpers.h"
#include "core/FileUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class Thumbnail : public ::testing::Test {
protected:
    QTemporaryDir dir;

    _MsgAttachment picture(const char* name, int w, int h, const char* format) {
        _MsgAttachment a;
        a.localPath = dir.filePath(QString::fromLatin1(name));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(a.localPath, format));
        return a;
    }
};

TEST_F(Thumbnail, ScalesTheLongerSideTo120) {
    const QString jpeg = attachmentThumbnail(picture("big.jpg", 4000, 3000, "JPEG"));
    QImageReader r1(jpeg);
    EXPECT_EQ(r1.format(), "jpeg");
    EXPECT_EQ(r1.size(), QSize(120, 90));

    const QString png = attachmentThumbnail(picture("tall.png", 300, 600, "PNG"));
    QImageReader r2(png);
    EXPECT_EQ(r2.format(), "png");
    EXPECT_EQ(r2.size(), QSize(60, 120));

    const QString small = attachmentThumbnail(picture("small.png", 30, 20, "PNG"));
    EXPECT_EQ(QImage(small).size(), QSize(120, 80));
}

TEST_F(Thumbnail, LivesInAPrivateFolderOfTheDataRoot) {
    const _MsgAttachment a = picture("a.jpg", 200, 100, "JPEG");
    const QString path = attachmentThumbnail(a);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(messagePictureDir(a.localPath)).absoluteFilePath());
    // Under the data root, not in the shared temporary folder.
    EXPECT_EQ(QFileInfo(path).absolutePath(), messageCacheRoot() + "/other");
    EXPECT_EQ(QFileInfo(messageCacheRoot()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(messagePictureDir(a.localPath)).permissions() & 0x0077, 0);
    EXPECT_TRUE(path.endsWith(QLatin1String(".thumb")));
}

TEST(MessageCache, OneFolderPerDataFolderOfTheDataRoot) {
    const QString root = appDataDir().absolutePath();
    struct Case {
        QString path, folder;
    } cases[] = {
        {root + "/local_databases/Home/file-relay/var/mobile/Library/SMS/Attachments/a.jpg", "local_databases/Home"},
        {root + "/local_databases/Home", "local_databases/Home"},
        {root + "/local_databases/Home/../Work/x.vcf", "local_databases/Work"},
        {root + "/ios_cache/0123abcd/file-relay/x.jpg", "ios_cache/0123abcd"},
        {root + "/local_databases", "other"},
        {root + "-elsewhere/local_databases/Home/a.jpg", "other"},
        {"/tmp/export/file-relay/a.jpg", "other"},
        {"", "other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageCacheOf(c.path), messageCacheRoot() + "/" + c.folder) << c.path.toStdString();
    EXPECT_EQ(messageCacheRoot(), root + "/message_cache");
}

TEST_F(Thumbnail, ReusedUntilTheFileChanges) {
    _MsgAttachment a = picture("p.png", 240, 120, "PNG");
    const QString first = attachmentThumbnail(a);
    const QDateTime made = QFileInfo(first).lastModified();
    EXPECT_EQ(attachmentThumbnail(a), first);
    EXPECT_EQ(QFileInfo(first).lastModified(), made);

    // Another picture at the same path (new size and time) gets a new thumbnail.
    QImage other(100, 400, QImage::Format_RGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(a.localPath, "PNG"));
    QFile f(a.localPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(made.addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    const QString second = attachmentThumbnail(a);
    EXPECT_NE(second, first);
    EXPECT_EQ(QImage(second).size(), QSize(30, 120));
}

TEST_F(Thumbnail, NoPictureGivesThePathAndNoFile) {
    _MsgAttachment a;
    a.localPath = dir.filePath(QStringLiteral("note.txt"));
    testutil::writeFile(a.localPath, "not a picture");
    const QString path = attachmentThumbnail(a);
    EXPECT_FALSE(path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    a.localPath = dir.filePath(QStringLiteral("missing.jpg"));
    EXPECT_FALSE(QFileInfo::exists(attachmentThumbnail(a)));
}

}  // namespace
