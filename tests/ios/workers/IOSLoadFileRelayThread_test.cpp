/*
 * Runs the file-relay loader against fake device services and checks what it leaves in the
 * device's cache folder. archiveOf builds gzip-compressed cpio archives with libarchive, so tests
 * can feed any entry, hostile ones included. serve installs a fake service that acknowledges one
 * request, sends those bytes and then closes or stalls. load runs the worker through
 * workerrun::run with a chosen stall timeout, an optional early cancel and a callback for while it
 * runs. Each test then checks the tree under file-relay with cacheEntries, mostly that an earlier
 * tree survives any failure.
 */
#include "ios/workers/IOSLoadFileRelayThread.h"

#include "CFType.h"
#include "FakeFileRelayService.h"
#include "FakeServicePeer.h"
#include "SmallVolume.h"
#include "WorkerRun.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/FileRelayArchive.h"
#include "tests/ios/device/IosFixture.h"

#include "TestHelpers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One archive entry: type is a libarchive file type, content becomes the entry's data, and link,
// when set, its symlink target.
struct Entry {
    QByteArray path;
    unsigned type = AE_IFREG;
    QByteArray content;
    QByteArray link;
};

// libarchive's write callback appends each block to the QByteArray passed as client data and
// reports the whole length as written, so the writer never retries.
la_ssize_t append(struct archive*, void* out, const void* data, size_t length) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(length));
    return la_ssize_t(length);
}

// A gzip-compressed cpio archive of any entries, as a device could send.
QByteArray archiveOf(const QList<Entry>& entries) {
    QByteArray out;
    // The custom deleters free the writer and each entry header however the function or loop body
    // is left.
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_write_new(), archive_write_free);
    // newc cpio with gzip on top; every entry gets mode 0644 and one fixed mtime, so only the
    // listed fields differ between entries.
    archive_write_set_format_cpio_newc(a.get());
    archive_write_add_filter_gzip(a.get());
    archive_write_open(a.get(), &out, nullptr, append, nullptr);
    for (const Entry& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> h(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(h.get(), e.path.constData());
        archive_entry_set_filetype(h.get(), e.type);
        archive_entry_set_perm(h.get(), 0644);
        // The size comes from content, so folder, link, device and fifo entries carry size 0 and
        // write no data.
        archive_entry_set_size(h.get(), e.content.size());
        archive_entry_set_mtime(h.get(), 1400000000, 0);
        if (!e.link.isEmpty())
            archive_entry_set_symlink(h.get(), e.link.constData());
        archive_write_header(a.get(), h.get());
        archive_write_data(a.get(), e.content.constData(), size_t(e.content.size()));
    }
    archive_write_close(a.get());
    return out;
}

class FileRelay : public IosFixture {
protected:
    void SetUp() override {
        IosFixture::SetUp();
        device.device = kUdid;
        device.uniqueDeviceId = kUdid;
        QDir(device.cacheDir()).removeRecursively();  // the data root is shared by the whole run
        cache = device.cacheDir();
    }
    // The device answers with bytes and closes, or, when it stalls, stays
    // silent until the computer hangs up.
    void serve(const QByteArray& bytes, bool stalls = false) {
        backend->addService(QString::fromLatin1(FakeFileRelayService::kName), [bytes, stalls](const QString&) {
            // Each connection gets a new fake that reads one request, answers with a Status
            // dictionary and then writes the bytes raw after that reply.
            return FakeService::fromFunction([bytes, stalls](FakeServicePeer& peer) {
                peer.readMessage();
                CFType reply = CFType::newDictionary();
                reply.set(QStringLiteral("Status"), CFType::fromString(QStringLiteral("Acknowledged")));
                peer.writeMessage(reply);
                peer.writeAll(bytes);
                // Reading one byte blocks until the worker closes the connection, so the device
                // neither sends more nor ends the stream.
                if (stalls) {
                    char c;
                    peer.readExact(&c, 1);
                }
            });
        });
    }
    // stallMs becomes the worker's stall timeout; the failure tests pass 300 so that a stalled
    // stream times out quickly.
    workerrun::Outcome load(int stallMs = 60000, bool cancelFirst = false,
                            const std::function<void(ProgressForm&)>& whileRunning = {}) {
        return workerrun::run(
            [&](ProgressForm* form) {
                thread = std::make_unique<IOSLoadFileRelayThread>(&device, form);
                thread->stallTimeoutMs = stallMs;
                if (cancelFirst)
                    form->done(0);
                return thread.get();
            },
            whileRunning);
    }
    // Where the received archive lands; the cancel test waits for it to grow, and success has to
    // remove it.
    QString archive() const { return cache.absoluteFilePath(QStringLiteral("file-relay.cpio")); }
    QString relay(const QString& path = {}) const {
        return cache.absoluteFilePath(QStringLiteral("file-relay") + (path.isEmpty() ? QString() : "/" + path));
    }
    // Every entry below the cache folder, links included.
    QStringList cacheEntries() const {
        QStringList names;
        QDirIterator it(cache.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names << cache.relativeFilePath(it.next());
        names.sort();
        return names;
    }

    IOSDevice device;
    QDir cache;
    std::unique_ptr<IOSLoadFileRelayThread> thread;
};

TEST_F(FileRelay, UnpacksTheDatabasesAndReplacesTheEarlierTree) {
    // FakeFileRelayDevice serves the listed files instead of a hand-built archive and records the
    // sources each request asked for.
    auto relayDevice = std::make_shared<FakeFileRelayDevice>();
    relayDevice->files = {{QStringLiteral("./var/mobile/Library/SMS/sms.db"), QByteArray(3000, 's')},
                          {QStringLiteral("./var/mobile/Library/AddressBook/AddressBook.sqlitedb"), "book"}};
    backend->addService(QString::fromLatin1(FakeFileRelayService::kName), [relayDevice](const QString&) {
        return std::make_unique<FakeFileRelayService>(relayDevice);
    });
    QDir().mkpath(relay(QStringLiteral("var/mobile/Library/SMS")));
    // A stale log from the earlier tree must be gone afterwards, which shows the tree is replaced,
    // not merged into.
    testutil::writeFile(relay(QStringLiteral("var/mobile/Library/SMS/sms.db-wal")), "stale");

    const workerrun::Outcome r = load();
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(relayDevice->sources(), QStringList{QStringLiteral("UserDatabases")});
    EXPECT_EQ(testutil::readFile(relay(QStringLiteral("var/mobile/Library/SMS/sms.db"))), QByteArray(3000, 's'));
    EXPECT_EQ(testutil::readFile(relay(QStringLiteral("var/mobile/Library/AddressBook/AddressBook.sqlitedb"))),
              QByteArray("book"));
    EXPECT_FALSE(QFileInfo::exists(relay(QStringLiteral("var/mobile/Library/SMS/sms.db-wal"))));
    EXPECT_FALSE(QFileInfo::exists(cache.absoluteFilePath(QStringLiteral("file-relay.cpio"))));
    // Only the tree is left: no work folder beside it.
    EXPECT_EQ(cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("file-relay")});
    EXPECT_TRUE(r.texts.contains(QStringLiteral("Extracted: 0KB / 2KB")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("Extracted: 2KB / 2KB")));
}

TEST_F(FileRelay, EntriesThatWouldLeaveTheTreeOrAreNoFilesWriteNothing) {
    // Entries that climb out with "..", an absolute path, a symlink with an entry behind it, a
    // device node and a fifo must write nothing outside the tree, and the odd name holds
    // characters some file systems forbid.
    serve(archiveOf({
        {"./", AE_IFDIR, {}, {}},
        {"./var/", AE_IFDIR, {}, {}},
        {"../escape", AE_IFREG, "out", {}},
        {"./var/../../escape2", AE_IFREG, "out", {}},
        {"/tmp/absolute", AE_IFREG, "out", {}},
        {"./var/link", AE_IFLNK, {}, "/etc"},
        {"./var/link/passwd", AE_IFREG, "through the link", {}},
        {"./var/dev", AE_IFCHR, {}, {}},
        {"./var/fifo", AE_IFIFO, {}, {}},
        {"./var/a:b*c?d\"e<f>g|h\\i", AE_IFREG, "odd name", {}},
        {"./var/ok.txt", AE_IFREG, "fine", {}},
    }));
    const workerrun::Outcome r = load();
    ASSERT_TRUE(r.succeeded) << r.boxes.join(QLatin1Char('\n')).toStdString();
    // The odd name loses : * ? " < > and |, so a:b*c?d"e<f>g|h\i becomes abcdefgh\i; the backslash
    // stays.
    EXPECT_EQ(cacheEntries(), (QStringList{QStringLiteral("file-relay"), QStringLiteral("file-relay/var"),
                                           QStringLiteral("file-relay/var/abcdefgh\\i"),
                                           QStringLiteral("file-relay/var/link"),
                                           QStringLiteral("file-relay/var/link/passwd"),
                                           QStringLiteral("file-relay/var/ok.txt")}));
    // The link entry is no link: the folder made for the later entry is a plain folder.
    EXPECT_FALSE(QFileInfo(relay(QStringLiteral("var/link"))).isSymLink());
    // The escape entries would resolve to the cache's parent folder and the absolute one to
    // itself; neither file may exist.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(cache.path()).dir().filePath(QStringLiteral("escape"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute")));
}

TEST_F(FileRelay, TruncatedOrStalledArchivesFailAndKeepTheOldTree) {
    // Content that does not compress, so that the cut falls inside it.
    QByteArray noise(200000, '\0');
    // A fixed seed makes the noise the same on every run, and random bytes hardly compress.
    QRandomGenerator random(7);
    for (char& c : noise)
        c = char(random.generate());
    const QByteArray whole = archiveOf({{"./var/mobile/Library/SMS/sms.db", AE_IFREG, noise, {}}});
    QDir().mkpath(relay(QStringLiteral("var")));
    testutil::writeFile(relay(QStringLiteral("var/old.db")), "old");
    struct Case {
        const char* what;
        QByteArray bytes;
        bool stalls;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2), false},
        {"not an archive", QByteArray("this is no archive"), false},
        {"stalled", whole.left(whole.size() / 2), true},
    };
    for (const Case& c : cases) {
        serve(c.bytes, c.stalls);
        // Each case must fail with one box and leave old.db as the only file of the old tree.
        const workerrun::Outcome r = load(300);
        EXPECT_FALSE(r.succeeded) << c.what;
        EXPECT_EQ(r.boxes.size(), 1) << c.what;
        EXPECT_EQ(cacheEntries(), (QStringList{QStringLiteral("file-relay"), QStringLiteral("file-relay/var"),
                                               QStringLiteral("file-relay/var/old.db")}))
            << c.what;
    }
}

// A cancel shuts the connection at once: the old tree stays as it was, and
// nothing of what the device sent is left.
TEST_F(FileRelay, CancelKeepsTheOldTreeAndNothingReceived) {
    QDir().mkpath(relay(QStringLiteral("var")));
    testutil::writeFile(relay(QStringLiteral("var/old.db")), "old");
    // More than one block that does not compress: the first reaches the disk.
    QByteArray noise(3 * IOSLoadFileRelayThread::kBlockSize / 2, '\0');
    QRandomGenerator random(5);
    for (char& c : noise)
        c = char(random.generate());
    // Both a cancel before the worker starts and a cancel once the archive has bytes on disk must
    // leave no box, no archive and no new.db.
    for (const bool beforeTheRun : {true, false}) {
        SCOPED_TRACE(beforeTheRun ? "before the run" : "while the device sends");
        // A device that sends its archive and then waits instead of closing.
        serve(archiveOf({{"./var/new.db", AE_IFREG, noise, {}}}), true);
        const workerrun::Outcome r = load(60000, beforeTheRun, [&](ProgressForm& form) {
            if (beforeTheRun)
                return;
            // waitUntil polls until the first block reaches the disk, so the cancel lands in the
            // middle of the transfer.
            EXPECT_TRUE(testutil::waitUntil([&] { return QFileInfo(archive()).size() > 0; }));
            form.done(0);
        });
        EXPECT_TRUE(r.boxes.isEmpty());
        EXPECT_EQ(cacheEntries(), (QStringList{QStringLiteral("file-relay"), QStringLiteral("file-relay/var"),
                                               QStringLiteral("file-relay/var/old.db")}));
    }
}

TEST_F(FileRelay, ArchivesPastTheFreeSpaceOrTheEntryCapStopWithAClearErrorAndKeepTheOldTree) {
    // The volume allows 1 MiB beyond the space the worker keeps free, so each case below either
    // crosses that room or the entry cap.
    const SmallVolume volume(cache.absolutePath(), kKeepFreeBytes + (qint64(1) << 20));
    QByteArray noise(3 << 20, '\0');
    QRandomGenerator random(9);
    for (char& c : noise)
        c = char(random.generate());
    const QByteArray half(512 * 1024, '\0');
    QList<Entry> empty;
    // i runs from 0 to the cap inclusive, which is one entry more than kMaxFileRelayEntries.
    for (int i = 0; i <= kMaxFileRelayEntries; ++i)
        empty.append({"./e" + QByteArray::number(i), AE_IFREG, {}, {}});
    QDir().mkpath(relay(QStringLiteral("var")));
    testutil::writeFile(relay(QStringLiteral("var/old.db")), "old");
    // Each case names the start of its expected error text; three 512 KiB entries add up to 1.5
    // MiB, so only their sum passes the 1 MiB of room, and the 3 MiB of raw noise is no archive
    // but overruns the room as it arrives.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        // A few KB of gzip that unpack to 16 MiB.
        {"one big file", archiveOf({{"./var/zeros", AE_IFREG, QByteArray(16 << 20, '\0'), {}}}),
         "the archive unpacks to more than"},
        {"files that add up", archiveOf({{"./a", AE_IFREG, half, {}}, {"./b", AE_IFREG, half, {}}, {"./c", AE_IFREG, half, {}}}),
         "the archive unpacks to more than"},
        {"a stream past the room", noise, "the device sent more than 1MB"},
        // No byte of data, but a file each.
        {"empty files past the cap", archiveOf(empty), "the archive holds more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.bytes);
        const workerrun::Outcome r = load();
        EXPECT_FALSE(r.succeeded);
        ASSERT_EQ(r.boxes.size(), 1);
        EXPECT_TRUE(r.boxes[0].contains(QLatin1String(c.text))) << r.boxes[0].toStdString();
        EXPECT_EQ(cacheEntries(), (QStringList{QStringLiteral("file-relay"), QStringLiteral("file-relay/var"),
                                               QStringLiteral("file-relay/var/old.db")}));
    }
}

TEST_F(FileRelay, TreesAKilledRunLeftAreRemovedAndAMissingTreeComesBack) {
    // Killed between the two renames of the swap: no tree in place, the
    // earlier one kept aside, the new one unpacked beside it.
    testutil::writeFile(cache.absoluteFilePath(QStringLiteral("file-relay1600000000.old/var/older.db")), "older");
    testutil::writeFile(cache.absoluteFilePath(QStringLiteral("file-relay1700000000.old/var/old.db")), "old");
    testutil::writeFile(cache.absoluteFilePath(QStringLiteral("file-relay1700000001.tmp/var/mobile/Library/SMS/sms.db")),
                        "messages");
    testutil::writeFile(archive(), "the phone's databases, received by a killed run");
    testutil::writeFile(cache.absoluteFilePath(QStringLiteral("file-relay-notes.txt")), "not a tree of a run");
    // An archive that fails shows the leftover cleanup and the restore of a missing tree happen
    // even when the new download fails.
    serve("this is no archive");
    EXPECT_FALSE(load().succeeded);
    // The .old tree with the higher number, holding old.db, comes back as file-relay; the other
    // .old tree, the .tmp tree and the leftover archive go, while a plain file whose name only
    // starts with file-relay stays.
    EXPECT_EQ(cacheEntries(), (QStringList{QStringLiteral("file-relay"), QStringLiteral("file-relay-notes.txt"),
                                           QStringLiteral("file-relay/var"), QStringLiteral("file-relay/var/old.db")}));
}

}  // namespace
