// Copies to and from the fake device's file service: trees with progress
// and times, names that must stay inside the target, and every failure
// that must not look like a success.
#include "AfcFixture.h"
#include "SmallVolume.h"
#include "TestHelpers.h"
#include "TranslationGate.h"
#include "WorkerRun.h"
#include "core/FileItem.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSDownloadAfcFilesThread.h"
#include "ios/workers/IOSUploadAfcFilesThread.h"
#include "ios/workers/afcfilecopy.h"

#include <QFile>
#include <QSemaphore>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Each test lays out files under root(), the host folder the fake device serves. It describes them
// as _FileItem trees and copies them into target, or uploads into root().
class AfcCopy : public AfcFixture {
protected:
    void SetUp() override {
        AfcFixture::SetUp();
        // Both identifiers are set to kUdid, the device the fixture's fake file service answers
        // for.
        device.device = kUdid;
        device.uniqueDeviceId = kUdid;
        // target sits inside the fixture's temp folder. DeviceNamesStayInsideTheTarget relies on
        // that folder holding only container, media and target.
        target = tmp.filePath(QStringLiteral("target"));
        QDir().mkpath(target);
    }
    void TearDown() override {
        // Only top-level items are deleted here, because item() appends children to their parent's
        // list and not to roots.
        qDeleteAll(roots);
        AfcFixture::TearDown();
    }
    // A file in the device's media area with a modification time.
    void deviceFile(const QString& path, const QByteArray& bytes,
                    const QDateTime& mtime = QDateTime(QDate(2013, 4, 5), QTime(6, 7, 8), Qt::UTC)) {
        // Device paths start with '/', so appending one to root() gives the host file the fake
        // serves for it.
        const QString host = root() + path;
        QDir().mkpath(QFileInfo(host).path());
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The flush comes before setFileTime so that no buffered data reaches the file afterwards
        // and moves its modification time again.
        f.flush();
        f.setFileTime(mtime, QFileDevice::FileModificationTime);
    }
    _FileItem* item(_FileItem* parent, bool folder, const QString& path, const QString& text = QString()) {
        auto* i = new _FileItem(parent, folder, path, text, true, true, true);
        if (parent)
            parent->children.append(i);
        else
            roots.append(i);
        return i;
    }
    // during, if given, runs against the dialog while the worker copies, for example to press
    // Cancel part-way.
    workerrun::Outcome download(const QList<_FileItem*>& items, const std::function<void(ProgressForm&)>& during = {}) {
        return workerrun::run(
            [&](ProgressForm* f) { return std::make_unique<IOSDownloadAfcFilesThread>(&device, items, QDir(target), f); },
            during);
    }
    QByteArray local(const QString& name) const {
        QFile f(QDir(target).filePath(name));
        // A file that was never written compares as "<missing>" rather than as empty, so a failed
        // check shows which case happened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    IOSDevice device;
    QString target;
    QList<_FileItem*> roots;
};

TEST_F(AfcCopy, DownloadCopiesATreeWithProgressAndTheDevicesTimes) {
    for (const char* name : {"a", "b", "c", "d"})
        deviceFile(QStringLiteral("/DCIM/100APPLE/%1.jpg").arg(QLatin1String(name)), QByteArray(1000, name[0]));
    // 700000 bytes is 683KB after rounding down (700000 / 1024 = 683.6). That is the total in
    // "512KB / 683KB", the progress text shown part-way through this file.
    deviceFile(QStringLiteral("/Notes/e.txt"), QByteArray(700000, 'e'));
    _FileItem* dcim = item(nullptr, true, QStringLiteral("/DCIM"));
    _FileItem* apple = item(dcim, true, QStringLiteral("/DCIM/100APPLE"));
    for (const char* name : {"a", "b", "c", "d"})
        item(apple, false, QStringLiteral("/DCIM/100APPLE/%1.jpg").arg(QLatin1String(name)));
    // The item's text, not its device name, names the local file. The ':' and '?' are dropped,
    // giving "what now.txt".
    item(nullptr, false, QStringLiteral("/Notes/e.txt"), QStringLiteral("what: now?.txt"));
    // An existing file of the same name is replaced.
    QDir(target).mkpath(QStringLiteral("DCIM/100APPLE"));
    QFile old(QDir(target).filePath(QStringLiteral("DCIM/100APPLE/a.jpg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    const testutil::EnglishCatalogue english;
    // A folder the user chose keeps no reserve: less free than the cache keeps takes what fits.
    const SmallVolume volume(target, qint64(200) << 20);
    const workerrun::Outcome out = download(roots);
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    // The dialog counts files, not folders: three of the five files have started.
    EXPECT_TRUE(out.texts.contains(QStringLiteral("Files:3/5")));
    EXPECT_TRUE(out.texts.contains(QStringLiteral("0KB / 0KB")));
    EXPECT_TRUE(out.texts.contains(QStringLiteral("512KB / 683KB")));
    EXPECT_TRUE(out.statuses.contains(QStringLiteral("Extracting files...")));
    EXPECT_TRUE(out.statuses.contains(QStringLiteral("Extracting:b.jpg...")));
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("Successfully extracted 5 files."));
    EXPECT_EQ(local(QStringLiteral("DCIM/100APPLE/a.jpg")), QByteArray(1000, 'a'));
    EXPECT_EQ(local(QStringLiteral("what now.txt")), QByteArray(700000, 'e'));
    const QFileInfo d(QDir(target).filePath(QStringLiteral("DCIM/100APPLE/d.jpg")));
    // Checks that the local copy takes the modification time the device reports, not the time it
    // was written.
    EXPECT_EQ(d.lastModified().toUTC(), QDateTime(QDate(2013, 4, 5), QTime(6, 7, 8), Qt::UTC));
}

TEST_F(AfcCopy, DeviceNamesStayInsideTheTarget) {
    deviceFile(QStringLiteral("/x/a:b"), "colon");
    deviceFile(QStringLiteral("/x/up"), "up");
    // A folder whose text is ".." would point at the target's parent. It is expected to land as
    // "unnamed" instead.
    _FileItem* folder = item(nullptr, true, QStringLiteral("/x"), QStringLiteral(".."));
    item(folder, false, QStringLiteral("/x/a:b"));
    // The slashes of "../../escaped" are dropped and the dots kept, so the file stays a single
    // name inside the folder, "....escaped".
    item(folder, false, QStringLiteral("/x/up"), QStringLiteral("../../escaped"));
    const workerrun::Outcome out = download(roots);
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(local(QStringLiteral("unnamed/ab")), QByteArray("colon"));
    EXPECT_EQ(local(QStringLiteral("unnamed/....escaped")), QByteArray("up"));
    // The temp folder still holds only its three folders, so nothing was written beside target.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"container", "media", "target"}));
}

// Device names that clean to one local name, by the characters the cleaning
// drops or by the cut to 200 bytes, each get a file of their own.
TEST_F(AfcCopy, NamesThatCleanAlikeGetFilesOfTheirOwn) {
    // 240 'n's plus "1.txt" or "2.txt" exceeds the 200-byte cut. Both names cut to 196 'n's +
    // ".txt" (196 + 4 = 200), so the second gets "(1)".
    const QString longName = QString(240, QLatin1Char('n'));
    const QStringList names{"a:b.txt", "ab.txt", "a?b.txt", longName + "1.txt", longName + "2.txt"};
    _FileItem* folder = item(nullptr, true, QStringLiteral("/x"));
    for (const QString& name : names) {
        deviceFile(QStringLiteral("/x/") + name, name.toUtf8());
        item(folder, false, QStringLiteral("/x/") + name);
    }
    const testutil::EnglishCatalogue english;
    const workerrun::Outcome out = download(roots);
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("Successfully extracted 5 files."));
    const QString cut = QString(196, QLatin1Char('n'));
    // Expected names match the order of names: "a:b.txt" and "a?b.txt" both clean to "ab.txt". The
    // duplicates take (1) and (2) after "ab.txt" in the order they are copied.
    const QStringList expected{"ab.txt", "ab(1).txt", "ab(2).txt", cut + ".txt", cut + "(1).txt"};
    // Hidden entries are counted too, so a leftover hidden work file would make this more than
    // five.
    EXPECT_EQ(QDir(target + QStringLiteral("/x")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              5);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(local(QStringLiteral("x/") + expected[i]), names[i].toUtf8()) << expected[i].toStdString();
}

// Cancel keeps the files finished before and leaves nothing of the one in
// progress, not even its work file.
TEST_F(AfcCopy, CancelledDownloadKeepsFinishedFilesOnly) {
    deviceFile(QStringLiteral("/c/small.txt"), "small");
    // 2 MiB (2 << 20), large enough that its copy is still running when Cancel comes.
    deviceFile(QStringLiteral("/c/big.bin"), QByteArray(2 << 20, 'b'));
    _FileItem* folder = item(nullptr, true, QStringLiteral("/c"));
    item(folder, false, QStringLiteral("/c/small.txt"));
    item(folder, false, QStringLiteral("/c/big.bin"));
    // The big file's start waits for the Cancel, so the download cannot
    // finish first however the threads are scheduled.
    std::function<bool()> cancelled;
    // cancelled stays empty until the worker factory stores the form's check, so the gate's
    // condition is false until then rather than calling an empty function.
    TranslationGate gate("IDS_DOWNLOADING_FILE_%1", 1, [&cancelled] { return cancelled && cancelled(); });
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) {
            cancelled = [f] { return f->cancelled(); };
            return std::make_unique<IOSDownloadAfcFilesThread>(&device, roots, QDir(target), f);
        },
        [&](ProgressForm& form) {
            // The second lookup of the downloading text is the big file's start, since small.txt
            // made the first. Closing the dialog with result 0 is the Cancel.
            testutil::waitUntil([&] { return gate.seen() > 1; });
            form.done(0);
        });
    EXPECT_FALSE(out.succeeded);
    // A cancelled download shows no message box, neither an error nor a success.
    EXPECT_TRUE(out.boxes.isEmpty());
    EXPECT_EQ(local(QStringLiteral("c/small.txt")), QByteArray("small"));
    EXPECT_EQ(QDir(target + QStringLiteral("/c")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"small.txt"});
}

TEST_F(AfcCopy, DownloadFailuresAreErrorsAndLeaveNoPartialFile) {
    const struct {
        const char* name;
        // The item's device path. "/gone" is not created, which gives the open failure.
        const char* devicePath;  // of the item; "/f" and "/big" exist
        FakeAfcDevice::ReadFault fault;
        bool blockFolder;
        // A non-negative value makes a SmallVolume report that much free space on target for this
        // case only.
        qint64 freeBytes;  // of the target's volume; -1: the computer's volumes
        const char* error;
    } cases[] = {
        {"missing device file", "/gone", FakeAfcDevice::ReadFault::None, false, -1, "open device file /gone failed."},
        {"failed read", "/f", FakeAfcDevice::ReadFault::ShortReply, false, -1, "read device file /f failed."},
        {"file in the way of a folder", "/f", FakeAfcDevice::ReadFault::None, true, -1, "is not a folder."},
        // A file whose reads never end is not taken for a bigger one.
        {"reads past the stated size", "/f", FakeAfcDevice::ReadFault::Overlong, false, -1,
         "device file /f sent more than its"},
        {"bigger than the free space", "/big", FakeAfcDevice::ReadFault::None, false, qint64(200) << 20,
         "not enough free space for"},
    };
    deviceFile(QStringLiteral("/f"), QByteArray(5000, 'f'));
    deviceFile(QStringLiteral("/big"), QByteArray());
    // Grown to 300 MiB without writing data, which is more than the 200 MiB the last case's volume
    // reports free.
    ASSERT_TRUE(QFile::resize(root() + QStringLiteral("/big"), qint64(300) << 20));  // sparse
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emplaced inside the loop, so the small volume ends with its case and the others see the
        // real free space.
        std::optional<SmallVolume> volume;
        if (c.freeBytes >= 0)
            volume.emplace(target, c.freeBytes);
        // Each case starts with no items, an empty target and its own read fault, so one case's
        // leftovers cannot satisfy the next one's checks.
        qDeleteAll(roots);
        roots.clear();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        afc->setReadFault(c.fault);
        QList<_FileItem*> items;
        // A plain file named "box" stands where the folder /box must be created, which gives the
        // "is not a folder." error.
        if (c.blockFolder) {
            QFile blocker(QDir(target).filePath(QStringLiteral("box")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            _FileItem* box = item(nullptr, true, QStringLiteral("/box"));
            item(box, false, QLatin1String(c.devicePath));
        } else {
            // The text "copy" names the local file that must not be left behind after the failure.
            item(nullptr, false, QLatin1String(c.devicePath), QStringLiteral("copy"));
        }
        const workerrun::Outcome out = download(roots);
        EXPECT_FALSE(out.succeeded);
        ASSERT_EQ(out.boxes.size(), 1);
        EXPECT_TRUE(out.boxes[0].contains(QLatin1String(c.error))) << out.boxes[0].toStdString();
        EXPECT_FALSE(QFile::exists(QDir(target).filePath(QStringLiteral("copy"))));
        // At most one entry may remain: the blocker file in the folder case. No partial or work
        // file may be left.
        EXPECT_LE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }
    // Set back to None so the fake reads normally after the loop, for the fixture's TearDown.
    afc->setReadFault(FakeAfcDevice::ReadFault::None);
}

TEST_F(AfcCopy, DatabaseCopiesTakeTheDevicesCompanionsOnly) {
    deviceFile(QStringLiteral("/db/Photos.sqlite"), "main");
    deviceFile(QStringLiteral("/db/Photos.sqlite-wal"), "wal");
    const QString localDb = QDir(target).filePath(QStringLiteral("Photos.sqlite"));
    // A stale -shm next to the local database must be removed, because the device has none to pair
    // with the copied -wal.
    QFile stale(localDb + QStringLiteral("-shm"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    AfcConnection connection(kUdid);
    connection.start();
    EXPECT_TRUE(downloadAfcSqliteDb(connection, QStringLiteral("/db/Photos.sqlite"), localDb));
    EXPECT_EQ(local(QStringLiteral("Photos.sqlite")), QByteArray("main"));
    EXPECT_EQ(local(QStringLiteral("Photos.sqlite-wal")), QByteArray("wal"));
    EXPECT_FALSE(QFile::exists(localDb + QStringLiteral("-shm")));
    // A database missing on the device returns false and creates no local file.
    EXPECT_FALSE(downloadAfcSqliteDb(connection, QStringLiteral("/db/none.sqlite"), localDb + QStringLiteral("2")));
    EXPECT_FALSE(QFile::exists(localDb + QStringLiteral("2")));
}

TEST_F(AfcCopy, UploadCopiesFilesAndFoldersIntoTheDevice) {
    const QString src = tmp.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/album"));
    for (const char* name : {"one.txt", "album/two.txt", "album/three.txt"}) {
        QFile f(src + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each source file holds its own relative name, so the content check further down can tell
        // which file arrived where.
        f.write(name);
    }
    QDir().mkpath(root() + QStringLiteral("/Up"));
    // One file and one folder holding two files, so three files in all, with the folder recreated
    // under /Up.
    const QList<QFileInfo> sources{QFileInfo(src + QStringLiteral("/one.txt")), QFileInfo(src + QStringLiteral("/album"))};
    const testutil::EnglishCatalogue english;
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSUploadAfcFilesThread>(&device, QStringLiteral("/Up"), QString(), sources, f);
    });
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(out.texts.contains(QStringLiteral("Files:2 / 3")));
    EXPECT_TRUE(out.statuses.contains(QStringLiteral("Transferring two.txt...")));
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("Successfully transferred 3 files to iPhone."));
    QFile two(root() + QStringLiteral("/Up/album/two.txt"));
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    EXPECT_EQ(two.readAll(), QByteArray("album/two.txt"));
}

TEST_F(AfcCopy, CancelledUploadRemovesThePartialDeviceFile) {
    const QString src = tmp.filePath(QStringLiteral("src"));
    QDir().mkpath(src);
    QFile small(src + QStringLiteral("/small.txt"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("small");
    small.close();
    QFile big(src + QStringLiteral("/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 64 MiB takes many blocks to send, so the upload is still running when Cancel comes.
    big.write(QByteArray(64 * 1024 * 1024, 'b'));
    big.close();
    QDir().mkpath(root() + QStringLiteral("/Up"));
    const QList<QFileInfo> sources{QFileInfo(small.fileName()), QFileInfo(big.fileName())};
    // The big file's second block waits for the Cancel, so the upload cannot
    // finish first however the threads are scheduled.
    std::function<bool()> cancelled;
    TranslationGate gate("IDS_UPLOADING_FILE_%1", 2, [&cancelled] { return cancelled && cancelled(); });
    const workerrun::Outcome out = workerrun::run(
        [&](ProgressForm* f) {
            cancelled = [f] { return f->cancelled(); };
            return std::make_unique<IOSUploadAfcFilesThread>(&device, QStringLiteral("/Up"), QString(), sources, f);
        },
        [&](ProgressForm& form) {
            // big.bin appears on the device once its upload has begun. Small.txt is then already
            // complete, and Cancel comes in the middle of big.bin.
            testutil::waitUntil([&] { return QFile::exists(root() + QStringLiteral("/Up/big.bin")); });
            form.done(0);
        });
    EXPECT_FALSE(out.succeeded);
    EXPECT_TRUE(out.boxes.isEmpty());
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/Up/small.txt")));
    // The partially uploaded big.bin is removed from the device while the finished small.txt
    // stays.
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/Up/big.bin")));
}

}  // namespace
