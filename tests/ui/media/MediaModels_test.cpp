// The music, album and photo-grid models.
#include "ui/media/ItemModelBucket.h"
#include "ui/media/ItemModelMusic.h"
#include "ui/media/ItemModelPhotoIcon.h"
#include "ui/media/ThumbnailReader.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;

// A fixed UTC time keeps the date column's text the same on every run.
_MusicTrack track(const char* name, qint64 size, int duration) {
    _MusicTrack t;
    t.name = QString::fromLatin1(name);
    t.size = size;
    t.duration = duration;
    t.modified = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    return t;
}

struct MusicKindCase {
    const char* name;
    // Passed unchanged to the model's constructor. Each case pairs it with the icon every row is
    // expected to show.
    int kind;
    const char* icon;
};

class MusicKind : public ::testing::TestWithParam<MusicKindCase> {};

TEST_P(MusicKind, RowsShowTrackCellsAndTheKindsIcon) {
    ItemModelMusic model(GetParam().kind);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 1048575 bytes is one short of 1 MiB, and 125 seconds is 2 minutes 5 seconds.
    model.appendNode(new ItemModelMusic::_MusicItemNode(track("Song", 1048575, 125)));
    model.appendNode(new ItemModelMusic::_MusicItemNode(track("Tone", 12345 * 1024LL, 5)));
    // Rows are appended first and then announced to views with a single layout change.
    model.emitLayoutChanged();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("Song"));
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("2' 5''"));
    // 1048575 / 1024 is about 1023.999, shown as 1,023, so the division truncates.
    EXPECT_EQ(text(model, 0, 3), QStringLiteral("1,023 KB"));  // truncated, not rounded up
    // 12345 * 1024 divides exactly, and the thousands get a comma.
    EXPECT_EQ(text(model, 1, 3), QStringLiteral("12,345 KB"));
    for (int row : {0, 1})
        EXPECT_TRUE(sameImage(decoration(model, row), icon18(QStringLiteral(":/res/icons/") + QLatin1String(GetParam().icon))));
    // Rows alternate between white and 242,246,249.
    EXPECT_EQ(background(model, 0), QColor(255, 255, 255));
    EXPECT_EQ(background(model, 1), QColor(242, 246, 249));
    EXPECT_EQ(model.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 28));
    // Section 3 is "Size" even for the vertical orientation. Section 4 lies past the last column
    // and gives nothing.
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), QStringLiteral("Size"));
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal).isValid());
    model.removeChildren(nullptr);  // the page clears before refilling
    EXPECT_EQ(model.rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Music, MusicKind,
                         ::testing::Values(MusicKindCase{"music", 17, "mu.png"}, MusicKindCase{"ringtones", 19, "ring.png"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Checks the album list: its name cell and tooltip, the bucket icon, the odd-row colour, and no
// header.
TEST(ItemModelBucket, AlbumRows) {
    ItemModelBucket model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    _PhotoBucket camera(1, QStringLiteral("Camera Roll"));
    camera.photos.append(_Photo{});
    model.appendNode(new ItemModelBucket::_BucketItemNode(camera));
    model.appendNode(new ItemModelBucket::_BucketItemNode(_PhotoBucket(2, QStringLiteral("Saved"))));
    model.emitLayoutChanged();
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("Camera Roll"));
    EXPECT_EQ(text(model, 1, 0, {}, Qt::ToolTipRole), QStringLiteral("Saved"));
    EXPECT_TRUE(sameImage(decoration(model, 1), icon18(QStringLiteral(":/res/icons/bucket.png"))));
    EXPECT_EQ(background(model, 1), QColor(242, 246, 249));
    // The node keeps the bucket's photo list, holding the one photo appended before it was built.
    EXPECT_EQ(static_cast<ItemModelBucket::_BucketItemNode*>(model.roots[0])->bucket.photos.size(), 1);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
}

// The path is "/DCIM/100APPLE/" followed by the name, and the date is fixed so the tooltip text is
// stable.
_Photo photo(const QString& name) {
    _Photo p;
    p.name = name;
    p.date = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    p.path = QStringLiteral("/DCIM/100APPLE/") + name;
    return p;
}

// The grid as the page has it: thumbnails decoded by a reader. shown() is a
// row's decoration once the thumbnail it asked for has come back.
struct PhotoGrid {
    // Joins the model's requests to the reader and the reader's results back to thumbnailRead, so
    // a request is answered through the event loop.
    PhotoGrid() {
        QObject::connect(&model, &ItemModelPhotoIcon::thumbnailWanted, &reader, &ThumbnailReader::read);
        QObject::connect(&reader, &ThumbnailReader::decoded, &model, &ItemModelPhotoIcon::thumbnailRead);
    }
    // The first decoration call triggers the request. The loop then processes events in 10 ms
    // slices until nothing is awaited or the patience limit runs out, and the second call returns
    // what arrived.
    QImage shown(int row) {
        decoration(model, row);
        for (const QDeadlineTimer limit(testutil::kPatienceMs); model.thumbnailsAwaited() > 0 && !limit.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return decoration(model, row);
    }
    ItemModelPhotoIcon model;
    ThumbnailReader reader;
};

TEST(ItemModelPhotoIcon, NamesTipsAndThumbnailsArrivingLater) {
    QTemporaryDir dir;
    PhotoGrid grid;
    ItemModelPhotoIcon& model = grid.model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString thumb = dir.filePath(QStringLiteral("t0.jpg"));
    // Names up to 15 characters are shown whole. This one has a thumbnail path, while the next row
    // has none.
    model.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(photo(QStringLiteral("IMG_0001234.JPG")), thumb));  // 15
    model.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(photo(QStringLiteral("IMG_00012345.JPG")), {}));   // 16
    model.emitLayoutChanged();
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("IMG_0001234.JPG"));
    // The 16-character name is cut to 15 characters with "..." added. The tooltip keeps the full
    // name.
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("IMG_00012345.JP..."));
    EXPECT_EQ(text(model, 1, 0, {}, Qt::ToolTipRole),
              QStringLiteral("Name:IMG_00012345.JPG\nDate:1 May 2024 09:30:00\nPath:/DCIM/100APPLE/IMG_00012345.JPG"));
    const QImage placeholder(QStringLiteral(":/res/icons/empty_photo.jpg"));
    // The thumbnail file does not exist yet, so the placeholder stays after the read.
    EXPECT_TRUE(sameImage(grid.shown(0), placeholder));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // -1 and 2 are outside the two rows, so neither sends a change.
    model.updateThumbnail(-1);
    model.updateThumbnail(2);
    EXPECT_EQ(changed.count(), 0);
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(thumb, "JPEG"));
    // Now that the file exists, refreshing row 0 sends exactly one dataChanged, for index (0,0).
    model.updateThumbnail(0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.index(0, 0));
    // The re-read thumbnail is shown at its own size, 64x48, not scaled.
    EXPECT_EQ(grid.shown(0).size(), QSize(64, 48));
    // photos() lists each row's photo in row order and is empty after removeChildren.
    ASSERT_EQ(model.photos().size(), 2);
    EXPECT_EQ(model.photos()[1].name, QStringLiteral("IMG_00012345.JPG"));
    model.removeChildren(nullptr);
    EXPECT_TRUE(model.photos().isEmpty());
}

// The model reads no file: a shown row asks for its thumbnail (and for the
// rows after it, read ahead) and keeps the placeholder until the answer; an
// answer read before the file changed is not shown but asked again.
TEST(ItemModelPhotoIcon, AsksForThumbnailsAndShowsThemWhenTheyCome) {
    // Twice kReadAhead rows, so the whole read-ahead window after row 0 exists.
    ItemModelPhotoIcon model;
    for (int i = 0; i < 2 * ItemModelPhotoIcon::kReadAhead; ++i)
        model.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(photo(QStringLiteral("p%1.jpg").arg(i)),
                                                                    QStringLiteral("/thumbs/%1").arg(i)));
    model.emitLayoutChanged();
    QSignalSpy wanted(&model, &ItemModelPhotoIcon::thumbnailWanted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QImage placeholder(QStringLiteral(":/res/icons/empty_photo.jpg"));
    EXPECT_TRUE(sameImage(decoration(model, 0), placeholder));
    // Asking again while row 0 waits sends no second request, so the count below is 1 plus the
    // rows ahead.
    decoration(model, 0);
    constexpr int ahead = ItemModelPhotoIcon::kReadAhead;
    ASSERT_EQ(wanted.count(), 1 + ahead);  // row 0 once, then the rows ahead
    // Each request carries the path and a flag: true for the shown row, false for rows read ahead.
    EXPECT_EQ(wanted[0], (QVariantList{QStringLiteral("/thumbs/0"), true}));
    EXPECT_EQ(wanted[ahead], (QVariantList{QStringLiteral("/thumbs/%1").arg(ahead), false}));
    // Only the row shown while waiting counts as awaited; rows read ahead do not.
    EXPECT_EQ(model.thumbnailsAwaited(), 1);

    QImage blue(20, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    model.updateThumbnail(0);  // rewritten while it was being read
    changed.clear();
    // This answer was read before the refresh. It is dropped with no change signal, and row 0 is
    // asked for again with true.
    model.thumbnailRead(QStringLiteral("/thumbs/0"), blue);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(wanted.count(), 2 + ahead);
    EXPECT_EQ(wanted.last(), (QVariantList{QStringLiteral("/thumbs/0"), true}));
    // The second answer is accepted: one change for (0,0), a 20x10 picture, and nothing left
    // awaited.
    model.thumbnailRead(QStringLiteral("/thumbs/0"), blue);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(decoration(model, 0).size(), QSize(20, 10));
    EXPECT_EQ(model.thumbnailsAwaited(), 0);
    // Read ahead, then shown: no second request, and no change announced
    // for a row that was not shown waiting.
    model.thumbnailRead(QStringLiteral("/thumbs/1"), blue);
    // A row answered ahead of time is shown straight from memory.
    EXPECT_EQ(decoration(model, 1).size(), QSize(20, 10));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(wanted.count(), 2 + ahead);
}

// A decoded thumbnail is painted again from memory until its row is told the
// file changed, or the grid is emptied and refilled.
TEST(ItemModelPhotoIcon, DecodedThumbnailsKeptUntilRefreshedOrRefilled) {
    QTemporaryDir dir;
    const QString thumb = dir.filePath(QStringLiteral("t0.jpg"));
    // Returns whether the save worked, so callers can ASSERT on it. Each call overwrites the same
    // file with a green image of the given size.
    const auto writeThumb = [&](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image.save(thumb, "JPEG");
    };
    PhotoGrid grid;
    ItemModelPhotoIcon& model = grid.model;
    // Row 0 has the thumbnail path and row 1 has none. The same steps rebuild the grid after it is
    // emptied.
    const auto fill = [&] {
        model.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(photo(QStringLiteral("a.jpg")), thumb));
        model.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(photo(QStringLiteral("b.jpg")), {}));
        model.emitLayoutChanged();
    };
    fill();
    ASSERT_TRUE(writeThumb({64, 48}));
    EXPECT_EQ(grid.shown(0).size(), QSize(64, 48));
    ASSERT_TRUE(writeThumb({32, 32}));
    EXPECT_EQ(grid.shown(0).size(), QSize(64, 48)) << "the file is not read again for a repaint";
    // Refreshing row 1 leaves row 0's decoded picture in place.
    model.updateThumbnail(1);
    EXPECT_EQ(grid.shown(0).size(), QSize(64, 48)) << "another row's refresh keeps this one";
    // Refreshing row 0 drops its cached picture, so the 32x32 file now written is read.
    model.updateThumbnail(0);
    EXPECT_EQ(grid.shown(0).size(), QSize(32, 32));

    ASSERT_TRUE(writeThumb({16, 24}));
    // The file is rewritten before emptying, so the refilled grid must show 16x24 and not the
    // earlier 32x32.
    model.removeChildren(nullptr);
    fill();
    EXPECT_EQ(grid.shown(0).size(), QSize(16, 24)) << "a refilled grid decodes afresh";
    // With the file gone, row 0 can only show the placeholder if its cached picture was discarded.
    QFile::remove(thumb);
    model.removeNode(model.roots[1]);
    const QImage placeholder(QStringLiteral(":/res/icons/empty_photo.jpg"));
    EXPECT_TRUE(sameImage(grid.shown(0), placeholder)) << "removing a row forgets the pictures";
}

}  // namespace
