#include "core/MusicTrack.h"
#include "core/Photo.h"
#include "core/Recording.h"
#include "core/Voicemail.h"

#include "TestHelpers.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(Photo, AlbumsSortCaseSensitively) {
    QList<_PhotoBucket> albums{_PhotoBucket(1, "Camera"), _PhotoBucket(2, "Beach"), _PhotoBucket(3, "alpha")};
    std::sort(albums.begin(), albums.end(), photoBucketNameLessThan);
    EXPECT_EQ(albums[0].name, "Beach");
    EXPECT_EQ(albums[1].name, "Camera");
    EXPECT_EQ(albums[2].name, "alpha");
    EXPECT_TRUE(albums[0].photos.isEmpty());
}

TEST(Photo, NewestFirst) {
    QList<_Photo> photos(3);
    for (int i = 0; i < 3; ++i) {
        photos[i].date = QDateTime(QDate(2014, 3, QList<int>{1, 3, 2}[i]), QTime(12, 0), Qt::UTC);
        photos[i].name = QString::number(photos[i].date.date().day());
    }
    std::sort(photos.begin(), photos.end(), photoLaterFirst);
    EXPECT_EQ(photos[0].name, "3");
    EXPECT_EQ(photos[1].name, "2");
    EXPECT_EQ(photos[2].name, "1");
}

TEST(MediaRecords, DefaultsAreEmpty) {
    const _Photo p;
    EXPECT_EQ(p.albumId, 0);
    EXPECT_FALSE(p.date.isValid());
    const _MusicTrack t;
    EXPECT_EQ(t.size, 0);
    EXPECT_EQ(t.duration, 0);
    const _Voicemail v;
    EXPECT_EQ(v.audioNode.toLongLong(), 0);
    EXPECT_FALSE(v.audioNode.isNull());
    const _Recording r;
    EXPECT_EQ(r.duration, 0);
}

}  // namespace
