// The pictures/videos and music/ringtones loaders against the simulated app.
#include "android/workers/AndroidLoadImagesThread.h"
#include "android/workers/AndroidLoadMusicThread.h"

#include "LoaderHarness.h"

using loadertest::b64;
using loadertest::Outcome;
using loadertest::Step;

namespace {

// 10:00 UTC on 1 January 2014, the base time of the picture items.
const QDateTime kTen = QDateTime(QDate(2014, 1, 1), QTime(10, 0), Qt::UTC);

// Builds an item with seven fields after the prefix: id, b64 name, date in seconds, b64 thumbnail
// path, b64 full path, b64 album name and album id.
QByteArray photoLine(const QByteArray& prefix, int id, const QString& name, const QDateTime& date, qint64 albumId,
                     const QString& album) {
    return prefix + QByteArray::number(id) + "," + b64(name) + "," + QByteArray::number(date.toSecsSinceEpoch()) +
           "," + b64("/thumbs/" + name) + "," + b64("/sdcard/DCIM/" + name) + "," + b64(album) + "," +
           QByteArray::number(albumId);
}

class MediaLoad : public loadertest::LoaderTest {
protected:
    // The kind selects the service. Results are read from the thread itself after the run, since
    // no cache is involved.
    Outcome loadImages(int kind, std::function<bool(const Outcome&)> cancelWhen = {}) {
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadImagesThread thread(kind, &device, &form, nullptr);
        const Outcome run = loadertest::runLoader(form, thread, std::move(cancelWhen));
        photos = thread.allItems();
        albums = thread.albums();
        return run;
    }
    Outcome loadMusic(int kind) {
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadMusicThread thread(kind, &device, &form, nullptr);
        const Outcome run = loadertest::runLoader(form, thread);
        tracks = thread.tracks();
        return run;
    }
    QList<_Photo> photos;
    QList<_PhotoBucket> albums;
    QList<_MusicTrack> tracks;
};

// Photos 1 and 4 share album id 7 but carry different album names, and both land in "beach",
// giving it two photos. "Beach" with id 3 stays a separate album.
TEST_F(MediaLoad, PicturesAreGroupedIntoAlbumsByNameAndListedNewestFirst) {
    serve(QStringLiteral("images"),
          {{},
           "$count:4",
           {{photoLine("$img:", 1, "a.jpg", kTen, 7, "beach"), photoLine("$img:", 2, "b.jpg", kTen.addSecs(7200), 3, "Beach")},
            {photoLine("$img:", 3, "c.jpg", kTen.addSecs(3600), 5, "attic"),
             photoLine("$img:", 4, "d.jpg", kTen.addSecs(60), 7, "other name")}}});
    const Outcome run = loadImages(AndroidLoadImagesThread::kPictures);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.steps, (QList<Step>{{25, "Images:1/4"}, {50, "Images:2/4"}, {75, "Images:3/4"}, {100, "Images:4/4"}}));
    EXPECT_EQ(received(QStringLiteral("images"), 3), (QStringList{"$batch:", "$batch:", "$bye:"}));
    QStringList names;
    for (const _PhotoBucket& a : albums)
        names << QStringLiteral("%1:%2").arg(a.name).arg(a.photos.size());
    // The album keeps the name of its first photo; names sort by code unit.
    EXPECT_EQ(names, (QStringList{"Beach:1", "attic:1", "beach:2"}));
    ASSERT_EQ(photos.size(), 4);
    QList<QTime> times;
    for (const _Photo& p : photos)
        times << p.date.toUTC().time();
    // The photos come back newest first: 12:00, 11:00, 10:01, then 10:00.
    EXPECT_EQ(times, (QList<QTime>{QTime(12, 0), QTime(11, 0), QTime(10, 1), QTime(10, 0)}));
    const _Photo& b = photos[0];
    EXPECT_EQ(b.id, "2");
    EXPECT_EQ(b.name, "b.jpg");
    EXPECT_EQ(b.path, "/sdcard/DCIM/b.jpg");
    EXPECT_EQ(b.thumbPath, b.path);  // the phone's own thumbnail path is not used
    EXPECT_EQ(b.albumId, 3);
    // The stored date is converted to local time.
    EXPECT_EQ(b.date.timeSpec(), Qt::LocalTime);
}

// Kind 16 reads the videos service. With nothing announced the phone receives only "$bye:", and
// both lists stay empty.
TEST_F(MediaLoad, VideosComeFromTheirOwnServiceAndAnEmptyPhoneOnlySaysGoodbye) {
    serve(QStringLiteral("videos"), {{}, "$count:0", {}});
    const Outcome run = loadImages(16);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.steps.isEmpty());
    EXPECT_EQ(received(QStringLiteral("videos"), 1), QStringList{"$bye:"});
    EXPECT_TRUE(photos.isEmpty());
    EXPECT_TRUE(albums.isEmpty());
}

TEST_F(MediaLoad, ItemWithSixFieldsIsRefusedAndThePhoneIsTold) {
    const QByteArray full = photoLine("$video:", 1, "a.mp4", kTen, 1, "A");
    // Drops the last field, the album id, so the second item has only six fields.
    const QByteArray six = full.left(full.lastIndexOf(','));
    serve(QStringLiteral("videos"), {{}, "$count:2", {{full, six}}});
    const Outcome run = loadImages(16);
    EXPECT_EQ(run.result, 0);
    const QString text = QStringLiteral("invalid $video:, ") + QString::fromLatin1(six);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(text)) << run.boxes[0].toStdString();
    const QString error = QStringLiteral("$error:") + QString::fromLatin1(b64(text));
    EXPECT_TRUE(receivedUntil(QStringLiteral("videos"), error).contains(error));
    EXPECT_EQ(photos.size(), 1);  // what arrived before stays for the page
}

// A "$call:" end line after zero batches and a video line in a pictures batch both fail without
// the phone being told. A "$batch:" where the header should be fails and the phone is told.
TEST_F(MediaLoad, OutOfPlaceLinesFailWithTheirOwnTexts) {
    struct Case {
        SimBackupDump dump;
        QString text;
        bool phoneTold;
    };
    const QByteArray item = photoLine("$img:", 1, "a.jpg", kTen, 1, "A");
    const QList<Case> cases{
        {{{}, "$count:1", {}, "$call:1"}, "invalid command($bye:,$batch:), $call:1", false},
        {{{}, "$count:1", {{"$video:1"}}}, "invalid command($end:,$img:), $video:1", false},
        {{{"$batch:"}, "$count:1", {{item}}}, "invalid feedback [$batch:], must be [$count:]", true},
    };
    for (const Case& c : cases) {
        // The dump is copied into the lambda so the service keeps its own copy beyond this loop
        // iteration.
        sim.setService(QStringLiteral("images"), [d = c.dump](SimSession& s) { d.play(s); });
        const Outcome run = loadImages(AndroidLoadImagesThread::kPictures);
        EXPECT_EQ(run.result, 0);
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_TRUE(run.boxes[0].contains(c.text)) << run.boxes[0].toStdString();
        const QString error = QStringLiteral("$error:") + QString::fromLatin1(b64(c.text));
        // When the phone is not told, every line it received is checked once its session is done.
        const QStringList lines = c.phoneTold ? receivedUntil(QStringLiteral("images"), error)
                                              : receivedWhenDone(QStringLiteral("images"));
        EXPECT_EQ(lines.contains(error), c.phoneTold) << c.text.toStdString();
    }
}

// Cancel at "Images:3/4" keeps the three photos already received, spread over albums A and B.
TEST_F(MediaLoad, CancelDuringTheSecondBatchOfAStalledPhoneKeepsWhatArrived) {
    SimBackupDump dump{{},
                       "$count:4",
                       {{photoLine("$img:", 1, "a.jpg", kTen, 1, "A"), photoLine("$img:", 2, "b.jpg", kTen, 1, "A")},
                        {photoLine("$img:", 3, "c.jpg", kTen, 2, "B"), photoLine("$img:", 4, "d.jpg", kTen, 2, "B")}}};
    dump.stallAfterItems = 3;
    dump.stallMs = androidtest::kStallMs;
    serve(QStringLiteral("images"), dump);
    const Outcome run = loadImages(AndroidLoadImagesThread::kPictures,
                                   [](const Outcome& r) { return r.steps.last().text == QLatin1String("Images:3/4"); });
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_EQ(photos.size(), 3);
    EXPECT_EQ(albums.size(), 2);
}

// The first line carries an extra seventh field, which is ignored. A bare "$music:" gives an empty
// id and a null date. A line with four fields leaves size and duration at 0. Kind 19 reads the
// ringtones service, and 1388534400 is 2014-01-01 00:00 UTC.
TEST_F(MediaLoad, MusicFieldsAreOptionalAndRingtonesUseTheirService) {
    const QByteArray full = "$music:9," + b64(QStringLiteral(u"S\u00F8ng")) + ",1388534400," +
                            b64("/sdcard/Music/song.mp3") + ",4096,215,extra";
    serve(QStringLiteral("ringtones"),
          {{}, "$count:3", {{full, "$music:", "$music:3," + b64("Four") + ",1388534400," + b64("/r/four.ogg")}}});
    const Outcome run = loadMusic(19);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.steps, (QList<Step>{{33, "Music:1 / 3"}, {66, "Music:2 / 3"}, {100, "Music:3 / 3"}}));
    EXPECT_EQ(received(QStringLiteral("ringtones"), 2), (QStringList{"$batch:", "$bye:"}));
    ASSERT_EQ(tracks.size(), 3);
    EXPECT_EQ(tracks[0].id, "9");
    EXPECT_EQ(tracks[0].name, QStringLiteral(u"S\u00F8ng"));
    EXPECT_EQ(tracks[0].modified, QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(tracks[0].path, "/sdcard/Music/song.mp3");
    EXPECT_EQ(tracks[0].size, 4096);
    EXPECT_EQ(tracks[0].duration, 215);
    EXPECT_TRUE(tracks[1].id.isEmpty());
    EXPECT_TRUE(tracks[1].modified.isNull());
    EXPECT_EQ(tracks[2].path, "/r/four.ogg");
    EXPECT_EQ(tracks[2].size, 0);
    EXPECT_EQ(tracks[2].duration, 0);
}

// An image line in a music batch fails. The expected text has no space after the closing
// parenthesis.
TEST_F(MediaLoad, MusicRefusesAForeignItem) {
    serve(QStringLiteral("music"), {{}, "$count:1", {{"$img:1"}}});
    const Outcome run = loadMusic(AndroidLoadMusicThread::kMusic);
    EXPECT_EQ(run.result, 0);
    const QString text = QStringLiteral("invalid command($end:,$music:),$img:1");
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(text)) << run.boxes[0].toStdString();
    const QString error = QStringLiteral("$error:") + QString::fromLatin1(b64(text));
    EXPECT_TRUE(receivedUntil(QStringLiteral("music"), error).contains(error));
}

}  // namespace
