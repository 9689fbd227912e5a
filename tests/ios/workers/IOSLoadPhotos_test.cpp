// Pictures and videos listed by album from the device's photo database,
// copied from the fake file service into the device cache.
#include "AfcFixture.h"
#include "WorkerRun.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadPhotosThread.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// 2001-01-01 + seconds: the photo database's times.
constexpr qint64 kApple = 978307200;

class LoadPhotos : public AfcFixture {
protected:
    void SetUp() override {
        AfcFixture::SetUp();
        device.device = kUdid;
        device.uniqueDeviceId = kUdid;
        QDir().mkpath(root() + QStringLiteral("/PhotoData"));
    }
    // The photo database with albums and assets; albumEntity 0 leaves the album entity out.
    void photoDb(int albumEntity = 7) {
        Sqlite3DB db;
        db.openThrow(root() + QStringLiteral("/PhotoData/Photos.sqlite"), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        const QString script = QStringLiteral(
            "create table Z_PRIMARYKEY(Z_ENT integer, Z_NAME text);"
            "insert into Z_PRIMARYKEY values(%1,'Album'),(21,'GenericAsset');"
            "create table ZGENERICALBUM(Z_PK integer primary key, ZKIND integer, ZTITLE text);"
            "insert into ZGENERICALBUM values(1,1000,''),(2,1000,'Trip'),(3,2,null);"
            "create table ZGENERICASSET(Z_PK integer primary key, ZMODIFICATIONDATE real, ZDIRECTORY text,"
            " ZFILENAME text, ZKIND integer);"
            "insert into ZGENERICASSET values(10,%2.5,'DCIM/100APPLE','IMG_0001.JPG',0),"
            " (11,%3,'DCIM/101apple','IMG_0002.MOV',1),(12,%4,'PhotoData/Sync','S.JPG',0),(13,%4,'DCIM/100APPLE','',0);"
            "create table Z_7ASSETS(Z_7ALBUMS integer, Z_21ASSETS integer);"
            "insert into Z_7ASSETS values(1,10),(2,10),(1,11),(3,12),(3,13);")
            .arg(albumEntity).arg(1000000005 - kApple).arg(1000000100 - kApple).arg(1000000007 - kApple);
        ASSERT_EQ(db.exec(script, error), 0) << error.toStdString();
    }
    workerrun::Outcome load(int kind, std::unique_ptr<IOSLoadPhotosThread>* keep) {
        return workerrun::run([&](ProgressForm* f) {
            *keep = std::make_unique<IOSLoadPhotosThread>(kind, &device, f);
            return keep->get();
        });
    }

    IOSDevice device;
};

TEST(PhotoThumbnail, DevicePatterns) {
    EXPECT_EQ(IOSLoadPhotosThread::thumbnailPath(false, QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG"), 1000000005),
              QStringLiteral("/DCIM/.THMB/05/100APPLE___IMG_0001.JPG.1000000005"));
    EXPECT_EQ(IOSLoadPhotosThread::thumbnailPath(false, QStringLiteral("DCIM/100apple"), QStringLiteral("A.JPG"), 7),
              QStringLiteral("/DCIM/.THMB/07/100apple___A.JPG.7"));
    EXPECT_EQ(IOSLoadPhotosThread::thumbnailPath(true, QStringLiteral("DCIM/101APPLE"), QStringLiteral("IMG_0002.MOV"), 1),
              QStringLiteral("/PhotoData/Metadata/DCIM/101APPLE/IMG_0002.THM"));
    EXPECT_EQ(IOSLoadPhotosThread::thumbnailPath(false, QStringLiteral("PhotoData/Sync"), QStringLiteral("S.JPG"), 1), QString());
}

TEST_F(LoadPhotos, PicturesByAlbumWithNamesPathsAndThumbnails) {
    photoDb();
    // A journal left from an earlier copy must not meet the new database.
    const QString cached = device.cacheDir().absoluteFilePath(QStringLiteral("Photos.sqlite"));
    QFile stale(cached + QStringLiteral("-wal"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(4096, 'x'));
    stale.close();
    std::unique_ptr<IOSLoadPhotosThread> thread;
    const workerrun::Outcome out = load(IOSLoadPhotosThread::kPictures, &thread);
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    const QList<_PhotoBucket>& albums = thread->albums();
    ASSERT_EQ(albums.size(), 3);
    EXPECT_EQ(albums[0].name, QStringLiteral("Camera Roll"));
    EXPECT_EQ(albums[1].name, QStringLiteral("Trip"));
    EXPECT_EQ(albums[2].name, QStringLiteral("Untitled Album"));
    ASSERT_EQ(albums[0].photos.size(), 1);  // the video is not a picture
    const _Photo& p = albums[0].photos[0];
    EXPECT_EQ(p.path, QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"));
    EXPECT_EQ(p.thumbPath, QStringLiteral("/DCIM/.THMB/05/100APPLE___IMG_0001.JPG.1000000005"));
    EXPECT_EQ(p.id, QStringLiteral("10"));
    EXPECT_EQ(p.date.toSecsSinceEpoch(), 1000000005);
    EXPECT_EQ(p.albumName, QStringLiteral("Camera Roll"));
    EXPECT_TRUE(albums[2].photos.value(0).thumbPath.isEmpty());
    EXPECT_EQ(albums[2].photos.size(), 1);  // the row without a file name adds nothing
    // IMG_0001.JPG is in Camera Roll and in Trip: each album lists it, the
    // list of all items once (as Camera Roll has it), newest first.
    ASSERT_EQ(albums[1].photos.size(), 1);
    EXPECT_EQ(albums[1].photos[0].path, p.path);
    const QList<_Photo> all = thread->allItems();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, QStringLiteral("S.JPG"));
    EXPECT_EQ(all[1].path, p.path);
    EXPECT_EQ(all[1].albumName, QStringLiteral("Camera Roll"));
    EXPECT_FALSE(QFile::exists(cached + QStringLiteral("-wal")));
}

TEST_F(LoadPhotos, VideosOnlyForTheVideoKind) {
    photoDb();
    std::unique_ptr<IOSLoadPhotosThread> thread;
    ASSERT_TRUE(load(16, &thread).succeeded);
    const QList<_Photo> all = thread->allItems();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].thumbPath, QStringLiteral("/PhotoData/Metadata/DCIM/101apple/IMG_0002.THM"));
}

// A time beyond what a date holds (a real past 64 bits) leaves an item without
// its date, and a picture without the thumbnail named after it: both are listed.
TEST_F(LoadPhotos, AnItemOfAFarTimeIsListedWithoutItsDate) {
    photoDb();
    {
        Sqlite3DB db;
        db.openThrow(root() + QStringLiteral("/PhotoData/Photos.sqlite"), Sqlite3DB::ReadWrite);
        QString error;
        ASSERT_EQ(db.exec(QStringLiteral("update ZGENERICASSET set ZMODIFICATIONDATE=1e300 where Z_PK in (10,11)"), error), 0)
            << error.toStdString();
    }
    std::unique_ptr<IOSLoadPhotosThread> thread;
    ASSERT_TRUE(load(IOSLoadPhotosThread::kPictures, &thread).succeeded);
    ASSERT_EQ(thread->albums().value(0).photos.size(), 1);
    const _Photo picture = thread->albums()[0].photos[0];
    EXPECT_EQ(picture.path, QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"));
    EXPECT_FALSE(picture.date.isValid());
    EXPECT_TRUE(picture.thumbPath.isEmpty());
    ASSERT_TRUE(load(16, &thread).succeeded);
    ASSERT_EQ(thread->allItems().size(), 1);
    EXPECT_FALSE(thread->allItems()[0].date.isValid());
    EXPECT_EQ(thread->allItems()[0].thumbPath, QStringLiteral("/PhotoData/Metadata/DCIM/101apple/IMG_0002.THM"));
}

TEST_F(LoadPhotos, FailuresLeaveNoAlbums) {
    std::unique_ptr<IOSLoadPhotosThread> thread;
    workerrun::Outcome out = load(IOSLoadPhotosThread::kPictures, &thread);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("can not load /PhotoData/Photos.sqlite.")));

    photoDb(0);  // no usable album entity: never spliced into the query
    out = load(IOSLoadPhotosThread::kPictures, &thread);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("has no entity album"))) << out.boxes[0].toStdString();
    EXPECT_TRUE(thread->albums().isEmpty());
}

}  // namespace
