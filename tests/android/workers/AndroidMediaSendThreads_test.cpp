// The threads that put media into a phone's collections: from the computer,
// from another phone and from an iOS device's file service.
#include "android/workers/AndroidTransferMediaA2AThread.h"
#include "android/workers/AndroidUploadMediaThread.h"
#include "android/workers/IOSTransferMediaI2AThread.h"

#include "FakeAfcService.h"
#include "FakeDeviceBackend.h"
#include "PhoneStorage.h"

#include "ios/device/IOSDevice.h"
#include "ios/device/mobiledevice.h"

using loadertest::b64;
using loadertest::Outcome;
using loadertest::Step;
using phonestorage::randomBytes;
using phonestorage::readFile;
using phonestorage::writeFile;

namespace {

const QDateTime kNewYear(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC);

class MediaSend : public phonestorage::PhoneStorageTest {
protected:
    QString localFile(const QString& name, const QByteArray& bytes) {
        const QString path = local(name);
        EXPECT_TRUE(writeFile(path, bytes));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(kNewYear, QFileDevice::FileModificationTime));
        return path;
    }
    // The lines of service, without the restore header.
    QStringList items(const QString& service) const {
        QStringList lines = phoneLines(service, QStringLiteral("$bye:"));
        return lines.mid(2);
    }
};

// Each case runs one kind number through its thread and checks the whole conversation. The
// 524289-byte file goes as one 524288-byte block plus a 1-byte block, followed by the "." end
// mark. Picture offers end in two empty fields (",,") and music offers in one. Kind 19 still
// offers with "$music:" but is expected on the "ringtones" service. Here "$file:" carries no size,
// unlike the relayed copies further down.
TEST_F(MediaSend, ComputerFilesAreOfferedByNameAndTimeToTheKindsService) {
    struct Case {
        bool pictures;
        int kind;
        QString service, offer;
    };
    // One byte more than 524288, so the upload has to split into a full block and a one-byte
    // remainder.
    const QByteArray data = randomBytes(524289);
    const QString a = localFile(QStringLiteral("a.jpg"), data);
    // The offer carries the base64 of the base name only, not of the local path.
    const QString name = QString::fromLatin1(b64("a.jpg"));
    const QList<Case> cases{
        {true, 15, "images", "$img:" + name + ",1388534400,,"},
        {true, 16, "videos", "$video:" + name + ",1388534400,,"},
        {false, 17, "music", "$music:" + name + ",1388534400,"},
        {false, 19, "ringtones", "$music:" + name + ",1388534400,"},
    };
    for (const Case& c : cases) {
        // Kinds 15 and 16 go through the images thread and kinds 17 and 19 through the music
        // thread.
        const Outcome run = c.pictures ? runJob<AndroidUploadImagesThread>({}, c.kind, &device, QList<QString>{a})
                                       : runJob<AndroidUploadMusicThread>({}, c.kind, &device, QList<QString>{a});
        EXPECT_EQ(run.result, 1) << c.service.toStdString();
        EXPECT_EQ(phoneLines(c.service, "$bye:"), (QStringList{"$uid:", "$device:", c.offer, "$file:", "$block:524288",
                                                               "$block:1", ".", "$bye:"}));
        // The phone stores the file under the service's folder, using the local base name.
        EXPECT_EQ(readFile(uploads.filePath(c.service + "/a.jpg")), data);
    }
}

// b.jpg already exists in the phone's images folder, so the phone declines it. The run still
// succeeds, and the success box counts all three items. Only two "$file:" lines are sent, and the
// held copy keeps its bytes.
TEST_F(MediaSend, DeclinedItemsStillCount) {
    const QString a = localFile(QStringLiteral("a.jpg"), "aaa");
    const QString b = localFile(QStringLiteral("b.jpg"), "bbb");
    const QString c = localFile(QStringLiteral("c.jpg"), "ccc");
    ASSERT_TRUE(writeFile(uploads.filePath("images/b.jpg"), "already there"));  // the phone answers 0
    const Outcome run = runJob<AndroidUploadImagesThread>({}, 15, &device, QList<QString>{a, b, c});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_IMPORT_3_IMAGES_TO_ANDROID"});
    QList<Step> files;
    std::copy_if(run.steps.begin(), run.steps.end(), std::back_inserter(files),
                 [](const Step& s) { return s.text.startsWith("Files:"); });
    // Percents are 100·k/3 rounded down: 33 for 1/3, 66 for 2/3 (66.67 truncated) and 100 for 3/3.
    // One step follows each item, declined or not.
    EXPECT_EQ(files, (QList<Step>{{33, "Files:1/3"}, {66, "Files:2/3"}, {100, "Files:3/3"}}));
    EXPECT_EQ(items("images").filter("$file:").size(), 2);
    EXPECT_EQ(readFile(uploads.filePath("images/b.jpg")), "already there");
}

// Only an answer line that is exactly "1" starts a file transfer. The answers "$img:1" (a prefix),
// "01x" (a leading 1 inside other text) and "0" each leave the run successful with no "$file:"
// sent.
TEST_F(MediaSend, OnlyTheWholeLineOneAsksForTheFile) {
    for (const QByteArray answer : {"$img:1", "01x", "0"}) {
        phone->setService(QStringLiteral("images"), [answer](SimSession& s) {
            s.expect("$uid:");
            s.expect("$device:");
            s.expect("$img:");
            s.sendLine(answer);
            s.sendLine("$img:");
            s.expect("$bye:");
        });
        const Outcome run =
            runJob<AndroidUploadImagesThread>({}, 15, &device, QList<QString>{localFile("a.jpg", "a")});
        EXPECT_EQ(run.result, 1) << answer.constData();
        EXPECT_TRUE(phone->receivedLines("images").filter("$file:").isEmpty());
    }
}

// Adds a second simulated companion app as the copy target, reached over Wi-Fi on 127.0.0.1. The
// source gets a fixed uid, maker and model, so the target's "$uid:" and "$device:" lines can be
// predicted.
class PhoneToPhone : public MediaSend {
protected:
    void SetUp() override {
        MediaSend::SetUp();
        ASSERT_TRUE(targetUploads.isValid());
        targetPhone.setUploadDir(targetUploads.path());
        targetDevice.wifi = true;
        targetDevice.host = QStringLiteral("127.0.0.1");
        // The port is only known once start() returns, so the target must be started before any
        // thread connects to it.
        targetDevice.port = targetPhone.start();
        device.uid = QStringLiteral("src-1");
        device.manufacturer = QStringLiteral("Acme");
        device.model = QStringLiteral("P1");
    }
    QTemporaryDir targetUploads;
    SimCompanionApp targetPhone;
    AndroidDevice targetDevice;
};

// The source's "download" service hands over the file, and the thread relays it to the target in
// 262144-byte blocks: 600000 = 262144 + 262144 + 75712. The device line is the base64 of maker and
// model joined by a space. The offer carries the base64 name with extension, the time in seconds,
// the base64 source path and the base64 album.
TEST_F(PhoneToPhone, PicturesAreRelayedBlockByBlock) {
    const QByteArray data = randomBytes(600000);
    // The comma in the name checks that the name travels base64-encoded, so it cannot split the
    // comma-separated offer fields.
    ASSERT_TRUE(writeFile(onPhone("/sdcard/DCIM/a,b.jpg"), data));
    _Photo photo;
    photo.name = QStringLiteral("a,b");
    photo.path = QStringLiteral("/sdcard/DCIM/a,b.jpg");
    photo.date = kNewYear;
    photo.albumName = QStringLiteral("Camera");
    const Outcome run = runJob<AndroidTransferImagesA2AThread>({}, 15, &device, &targetDevice, QList<_Photo>{photo});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_TRANSFER_1_IMAGES"});
    EXPECT_EQ(readFile(targetUploads.filePath("images/a,b.jpg")), data);
    // The source's lines are compared in full, so an extra or missing acknowledgement line from
    // the thread fails this check.
    EXPECT_EQ(phoneLines("download", "$bye:"), (QStringList{"$dload:/sdcard/DCIM/a,b.jpg", ".", ".", ".", "$file:", "$bye:"}));
    // The target's lines arrive asynchronously. Comparing before its "$bye:" could see only part
    // of the conversation.
    testutil::waitUntil([&] { return targetPhone.receivedLines("images").contains("$bye:"); });
    EXPECT_EQ(targetPhone.receivedLines("images"),
              (QStringList{"$uid:src-1", "$device:" + b64("Acme P1"),
                           "$img:" + b64("a,b.jpg") + ",1388534400," + b64(photo.path) + "," + b64("Camera"),
                           "$file:600000", "$block:262144", "$block:262144", "$block:75712", ".", "$bye:"}));
}

// The target already holds ringtones/r.ogg, so it declines both copies of the same track. The
// source's download service then sees only "$bye:" and no "$dload:". Even so, the success box
// counts 2.
TEST_F(PhoneToPhone, TargetDecliningEveryItemReadsNothingFromTheSource) {
    ASSERT_TRUE(writeFile(targetUploads.filePath("ringtones/r.ogg"), "held"));
    _MusicTrack track;
    track.name = QStringLiteral("R");
    track.path = QStringLiteral("/media/r.ogg");
    const Outcome run =
        runJob<AndroidTransferMusicA2AThread>({}, 19, &device, &targetDevice, QList<_MusicTrack>{track, track});
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_TRANSFER_2_RINGTONES"});
    EXPECT_EQ(phoneLines("download", "$bye:"), QStringList{"$bye:"});
}

// Each reply is a source fault: an unknown command where a block belongs, a block of 2 bytes when
// 4 were announced, and a 2-byte block when only 1 was announced. Each case must give one box with
// the error text and send the source "$error:" with that text in base64. The target must never see
// the "." end mark.
TEST_F(PhoneToPhone, SourceFaultsFailTheCopyBeforeTheTargetTakesTheFile) {
    struct Case {
        QByteArray reply;
        QString error;
    };
    const QList<Case> cases{
        {"$file:4\n$blob:4\n", "invalid command(.,$block:), $blob:4"},
        {"$file:4\n$block:2\nab", "/a.jpg came with 2 of the 4 bytes announced"},
        {"$file:1\n$block:2\nab", "/a.jpg is longer than the 1 bytes announced"},
    };
    _Photo photo;
    photo.path = QStringLiteral("/a.jpg");
    for (const Case& c : cases) {
        // When the reply holds a block, the fake requires the thread's next line to be exactly
        // ".". It then sends "." and reads one more line, which the check below expects to be the
        // "$error:" line.
        phone->setService(QStringLiteral("download"), [reply = c.reply](SimSession& s) {
            s.expect("$dload:");
            s.sendRaw(reply);
            if (reply.contains("$block:"))
                s.expectExactly(".");
            s.sendLine(".");
            s.readLine();
        });
        // Clearing the target's images folder between cases keeps a file left by an earlier case
        // from making the target decline the offer.
        QDir(targetUploads.filePath("images")).removeRecursively();
        const Outcome run = runJob<AndroidTransferImagesA2AThread>({}, 15, &device, &targetDevice, QList<_Photo>{photo});
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_TRUE(run.boxes[0].contains(c.error)) << run.boxes[0].toStdString();
        const QString told = "$error:" + QString::fromLatin1(b64(c.error));
        EXPECT_TRUE(phoneLines("download", told).contains(told)) << c.error.toStdString();
        // Without the end mark the target has not been told the file is complete.
        EXPECT_FALSE(targetPhone.receivedLines("images").contains("."));
    }
}

// An iOS device with its media file system in a temporary folder.
class IOSToPhone : public MediaSend {
protected:
    static inline const QString kUdid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // The fake backend gets a device attached, and SetUp waits for the attach events. An AFC
    // service factory is then registered over media.path(), and the backend is installed with the
    // libraries loaded. Only after that does ios point at the device. The colon in the device name
    // is what the music test checks.
    void SetUp() override {
        MediaSend::SetUp();
        ASSERT_TRUE(media.isValid());
        backend = std::make_shared<FakeDeviceBackend>();
        backend->addDevice(kUdid, CFType::newDictionary());
        backend->attach(kUdid);
        ASSERT_TRUE(backend->waitForEvents());
        // Each opened service is a fresh FakeAfcService over the same shared afc object. A fault
        // set on afc in the middle of a run therefore reaches the service already in use.
        backend->addService(QString::fromLatin1(FakeAfcService::kName), [afc = afc, root = media.path()](const QString&) {
            return std::make_unique<FakeAfcService>(afc, root);
        });
        mobiledevice_install_backend(backend);
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message));
        ios.device = kUdid;
        ios.uniqueDeviceId = kUdid;
        ios.deviceName = QStringLiteral("Ann: iPhone");
    }
    // Undoes the subscription and the backend installation made in SetUp.
    void TearDown() override {
        mobiledevice_unsubscribe();
        mobiledevice_install_backend(nullptr);
    }
    QTemporaryDir media;
    std::shared_ptr<FakeAfcDevice> afc = std::make_shared<FakeAfcDevice>();
    std::shared_ptr<FakeDeviceBackend> backend;
    IOSDevice ios;
};

// iOS-to-phone copies use 524288-byte blocks, while phone-to-phone copies use 262144-byte blocks.
// Here 1200000 = 524288 + 524288 + 151424.
TEST_F(IOSToPhone, PictureGoesInHalfMegabyteBlocks) {
    const QByteArray data = randomBytes(1200000);
    ASSERT_TRUE(writeFile(media.filePath("DCIM/100APPLE/IMG_1.JPG"), data));
    _Photo photo;
    photo.name = QStringLiteral("IMG_1.JPG");
    photo.path = QStringLiteral("/DCIM/100APPLE/IMG_1.JPG");
    photo.date = kNewYear;
    photo.albumName = QStringLiteral("Camera Roll");
    const Outcome run = runJob<IOSTransferImagesI2AThread>({}, 15, &ios, &device, QList<_Photo>{photo});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_TRANSFER_1_IMAGES"});
    EXPECT_EQ(readFile(uploads.filePath("images/IMG_1.JPG")), data);
    EXPECT_EQ(phoneLines("images", "$bye:"),
              (QStringList{"$uid:" + kUdid, "$device:" + b64("Ann: iPhone"),
                           "$img:" + b64("IMG_1.JPG") + ",1388534400," + b64(photo.path) + "," + b64("Camera Roll"),
                           "$file:1200000", "$block:524288", "$block:524288", "$block:151424", ".", "$bye:"}));
}

TEST_F(IOSToPhone, ReadFailureMidFileSendsNoEndMark) {
    ASSERT_TRUE(writeFile(media.filePath("a.jpg"), randomBytes(1200000)));
    // The fake accepts the offer and reads exactly one block. It then sets an unknown-reply read
    // fault on the shared afc, so the thread's next read from the iOS side fails, and acknowledges
    // the block with ".". After that it keeps reading, so every later line lands in receivedLines.
    phone->setService(QStringLiteral("images"), [fake = afc](SimSession& s) {
        s.expect("$uid:");
        s.expect("$device:");
        s.expect("$img:");
        s.sendLine("1");
        s.expect("$file:");
        // "$block:" is 7 characters long, so mid(7) leaves the byte count that readExact must
        // consume.
        s.readExact(s.expect("$block:").mid(7).toLongLong());
        fake->setReadFault(FakeAfcDevice::ReadFault::UnknownReply);
        s.sendLine(".");
        for (;;)
            s.readLine();
    });
    _Photo photo;
    photo.path = QStringLiteral("/a.jpg");
    const Outcome run = runJob<IOSTransferImagesI2AThread>({}, 15, &ios, &device, QList<_Photo>{photo});
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains("IDS_CAN_NOT_READ_IOS_FILE_/a.jpg")) << run.boxes[0].toStdString();
    const QStringList lines = phone->receivedLines("images");
    // Exactly one block arrived, and no "." followed, so the phone is never told a partial file is
    // complete.
    EXPECT_EQ(lines.filter("$block:").size(), 1);
    EXPECT_FALSE(lines.contains("."));
}

// Song.mp3 and a.b are already on the phone, so both are declined and never read. "missing" has no
// file in media, so reading it fails. "Song" gets the path's ".mp3" suffix, while "a.b" is sent
// unchanged although it shares the same path. The device name "Ann: iPhone" goes out as "Ann
// iPhone", with the colon dropped.
TEST_F(IOSToPhone, MusicNamesTakeThePathsSuffixAndTheDeviceNameIsMadeSafe) {
    ASSERT_TRUE(writeFile(uploads.filePath("music/Song.mp3"), "held"));  // declined: nothing is read
    ASSERT_TRUE(writeFile(uploads.filePath("music/a.b"), "held"));
    _MusicTrack song, dotted, missing;
    song.name = QStringLiteral("Song");
    song.path = QStringLiteral("/iTunes_Control/Music/F00/ABCD.mp3");
    dotted.name = QStringLiteral("a.b");
    dotted.path = song.path;
    missing.name = QStringLiteral("Gone");
    missing.path = QStringLiteral("/iTunes_Control/Music/F00/gone.m4a");
    // The music thread takes no kind number, unlike the images thread.
    const Outcome run =
        runJob<IOSTransferMusicI2AThread>({}, &ios, &device, QList<_MusicTrack>{song, dotted, missing});
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains("IDS_CAN_NOT_READ_IOS_FILE_" + missing.path)) << run.boxes[0].toStdString();
    const QStringList lines = phone->receivedLines("music");
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], "$device:" + b64("Ann iPhone"));
    EXPECT_TRUE(lines[2].startsWith("$music:" + b64("Song.mp3") + ","));
    EXPECT_TRUE(lines[3].startsWith("$music:" + b64("a.b") + ","));
}

}  // namespace
