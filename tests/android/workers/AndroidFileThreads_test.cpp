// The file lister, its expansion thread, the download and the upload against
// the simulated app serving a file tree and taking uploads.
#include "android/workers/AndroidDownloadFilesThread.h"
#include "android/workers/AndroidLoadFileSys.h"
#include "android/workers/AndroidUploadFilesThread.h"

#include "PhoneStorage.h"

#include <QFile>

using loadertest::Outcome;
using loadertest::Step;

using phonestorage::readFile;
using phonestorage::writeFile;
using phonestorage::randomBytes;
using loadertest::b64;

namespace {

// Two shortcuts over the phone-storage fixture. download writes into target's folder and takes an
// optional predicate over the run so far, which decides when Cancel is pressed. upload never
// cancels.
class FileJobs : public phonestorage::PhoneStorageTest {
protected:
    Outcome download(const QList<_FileItem*>& items, std::function<bool(const Outcome&)> cancelWhen = {}) {
        return runJob<AndroidDownloadFilesThread>(std::move(cancelWhen), &device, items, QDir(target.path()));
    }
    Outcome upload(const QString& folder, const QList<QFileInfo>& entries) {
        return runJob<AndroidUploadFilesThread>({}, &device, folder, entries);
    }
};

// Listing / gives only /sdcard: a folder with size 0, no time and all three rights. Listing
// /sdcard then gives the file with its size and its UTC modification time.
TEST_F(FileJobs, ListerBuildsRecordsFromThePhonesEntries) {
    ASSERT_TRUE(writeFile(onPhone("/sdcard/a.txt"), QByteArray(120, 'a')));
    QFile a(onPhone("/sdcard/a.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadWrite));
    // The time is set after writing, so the lister must report the time stored on the phone, not
    // when the test wrote the file.
    ASSERT_TRUE(a.setFileTime(QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
    a.close();
    AndroidLoadFileSys lister(&device, nullptr);
    const QList<_FileItem*> roots = lister.listFolder(QStringLiteral("/"), nullptr);
    ASSERT_EQ(roots.size(), 1);
    // The root was listed without a parent, so the test deletes it itself through the unique_ptr.
    std::unique_ptr<_FileItem> sdcard(roots[0]);
    EXPECT_TRUE(sdcard->isFolder);
    EXPECT_EQ(sdcard->path, "/sdcard");
    EXPECT_EQ(sdcard->name, "sdcard");
    EXPECT_EQ(sdcard->size, 0);
    EXPECT_TRUE(sdcard->time.isNull());
    EXPECT_TRUE(sdcard->canImport && sdcard->canExport && sdcard->canDelete);
    const QList<_FileItem*> files = lister.listFolder(sdcard->path, sdcard.get());
    ASSERT_EQ(files.size(), 1);
    // When a parent is given, the returned list is also stored as that parent's children.
    EXPECT_EQ(sdcard->children, files);
    EXPECT_EQ(files[0]->path, "/sdcard/a.txt");
    EXPECT_EQ(files[0]->size, 120);
    EXPECT_EQ(files[0]->time, QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC));
    // A second removal of the same path returns false instead of throwing.
    EXPECT_TRUE(lister.remove(QStringLiteral("/sdcard/a.txt")));
    EXPECT_FALSE(QFile::exists(onPhone("/sdcard/a.txt")));
    EXPECT_FALSE(lister.remove(QStringLiteral("/sdcard/a.txt")));
    // One connection served every request.
    EXPECT_EQ(phoneLines("files", "$del:/sdcard/a.txt").size(), 4);
}

TEST_F(FileJobs, ListerEntriesAndFailures) {
    struct Case {
        QByteArray reply;  // lines before "$end:"
        qint64 size;
        bool hasTime;
        QString error;  // empty: listed
    };
    const QByteArray path = b64("/sdcard/a.txt");
    const QList<Case> cases{
        {"$file:" + path, 0, false, {}},
        {"$file:" + path + ",x,many,", 0, true, {}},
        {"$file:,x,1", 0, false, "file path is empty, $file:,x,1"},
        {"$folder:" + b64("/d") + "\n$link:" + path, 0, false, "invalid command($end:,$file:,$folder:), $link:" + path},
    };
    for (const Case& c : cases) {
        // Every $path: request gets the same case reply followed by $end:, until some other line
        // arrives.
        phone->setService(QStringLiteral("files"), [reply = c.reply](SimSession& s) {
            while (s.readLine().startsWith("$path:"))
                s.sendLine(reply + "\n$end:");
        });
        AndroidLoadFileSys lister(&device, nullptr);
        _FileItem parent(nullptr, true, QStringLiteral("/sdcard"), QString(), true, true, true);
        try {
            // In the error cases the checks below require an empty child list, no $error: sent to
            // the phone, and a second call that throws again.
            lister.listFolder(parent.path, &parent);
            EXPECT_TRUE(c.error.isEmpty()) << c.reply.toStdString();
            ASSERT_EQ(parent.children.size(), 1);
            EXPECT_EQ(parent.children[0]->size, c.size);
            EXPECT_EQ(parent.children[0]->time.isNull(), !c.hasTime);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
            // A half-listed folder is not taken as listed.
            EXPECT_TRUE(parent.children.isEmpty());
            // The phone is not told; the next request opens a new connection.
            EXPECT_TRUE(phone->receivedLines("files").filter("$error:").isEmpty());
            EXPECT_THROW(lister.listFolder(parent.path, &parent), std::runtime_error);
            EXPECT_EQ(phone->receivedLines("files").count("$path:/sdcard"), 2);
        }
        // A new simulator for each case starts its received-line record at zero, and device.port
        // is moved over to it.
        phone = std::make_unique<SimCompanionApp>(storage.path());  // a fresh record of lines
        device.port = phone->start();
    }
}

// An $end:1 reply means deleted. $end:0 and an empty $end: mean not deleted. Any other reply
// throws, and the phone is told the error as an $error: line encoded by b64.
TEST_F(FileJobs, ListerDeletionReplies) {
    const QList<std::pair<QByteArray, int>> cases{{"$end:1", 1}, {"$end:0", 0}, {"$end:", 0}, {"$file:1", -1}};
    for (const auto& [reply, expected] : cases) {
        phone->setService(QStringLiteral("files"), [reply = reply](SimSession& s) {
            // The service waits for the $del: line, replies once, and then reads one more line to
            // take whatever the lister sends next.
            s.expect("$del:");
            s.sendLine(reply);
            s.readLine();
        });
        AndroidLoadFileSys lister(&device, nullptr);
        if (expected >= 0) {
            EXPECT_EQ(lister.remove(QStringLiteral("/x")), expected == 1) << reply.toStdString();
            continue;
        }
        const QString text = QStringLiteral("invalid feedback [$file:1], must be [$end:]");
        try {
            lister.remove(QStringLiteral("/x"));
            // This is reached only if remove returned instead of throwing.
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), text);
        }
        // The $error: line has to arrive on the files service as the lister's next line after the
        // bad reply.
        EXPECT_TRUE(phoneLines("files", "$error:" + b64(text)).contains("$error:" + b64(text)));
    }
}

// Entries that are not one level below the listed folder (the folder itself,
// its parent, a climb, another place) are left out, so no walk can circle.
TEST_F(FileJobs, ListerTakesEntriesOneLevelBelowTheFolderOnly) {
    // Of the nine folders offered, only /sdcard/sub is one level below /sdcard. The trailing
    // slash, the dot segments, the root, another tree and the lookalike /sdcardx are all dropped.
    phone->setService(QStringLiteral("files"), [](SimSession& s) {
        while (s.readLine().startsWith("$path:")) {
            for (const char* path : {"/sdcard", "/sdcard/", "/sdcard/..", "/sdcard/x/..", "/", "/data/a", "/sdcard/.",
                                     "/sdcardx/a", "/sdcard/sub"})
                s.sendCommand("$folder:", SimSession::field(QString::fromLatin1(path)));
            s.sendCommand("$end:");
        }
    });
    AndroidLoadFileSys lister(&device, nullptr);
    _FileItem parent(nullptr, true, QStringLiteral("/sdcard"), QString(), true, true, true);
    lister.listFolder(parent.path, &parent);
    ASSERT_EQ(parent.children.size(), 1);
    EXPECT_EQ(parent.children[0]->path, "/sdcard/sub");
}

// A link loop on the phone: the expansion stops with an error at the depth
// limit instead of overflowing the stack, and the page keeps what was listed.
TEST_F(FileJobs, ExpansionOfFoldersNestingWithoutEndEndsWithAnError) {
    // Bounded for a lister without the limit; far past it all the same.
    phone->setService(QStringLiteral("files"), [](SimSession& s) {
        // Each request gets one child, path + "/loop", until the path holds 200 slashes. The tree
        // is therefore finite but far deeper than 64 levels.
        for (QByteArray line; (line = s.readLine()).startsWith("$path:");) {
            const QString path = QString::fromUtf8(line.mid(6));
            if (path.count(QLatin1Char('/')) < 200)
                s.sendCommand("$folder:", SimSession::field(path + QStringLiteral("/loop")));
            s.sendCommand("$end:");
        }
    });
    AndroidLoadFileSys lister(&device, nullptr);
    _FileItem root(nullptr, true, QStringLiteral("/sdcard"), QString(), true, true, true);
    ProgressForm form(QStringLiteral("Expand"));
    // The thread expands the given items with the lister. Here only the root is given.
    AndroidLoadFileSysThread thread(&lister, {&root}, &form, nullptr);
    const Outcome run = loadertest::runLoader(form, thread);
    EXPECT_NE(run.result, 1);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains("folders nest deeper than 64 levels.")) << run.boxes[0].toStdString();
    // Following single-child links from the root counts the levels that stayed attached: 64, the
    // root included.
    int depth = 1;
    for (const _FileItem* item = &root; item->children.size() == 1; item = item->children[0])
        ++depth;
    EXPECT_EQ(depth, 64);
}

TEST_F(FileJobs, PathThatWouldSplitALineNeverReachesThePhone) {
    AndroidLoadFileSys lister(&device, nullptr);
    // A line feed or carriage return in a path is refused before anything is sent, for both
    // listing and removal.
    EXPECT_THROW(lister.listFolder(QStringLiteral("/a\nb"), nullptr), std::runtime_error);
    EXPECT_THROW(lister.remove(QStringLiteral("/a\rb")), std::runtime_error);
    EXPECT_TRUE(phone->receivedLines("files").isEmpty());
}

// Expansion lists /sdcard, then each folder it finds that has no children yet. The file item
// /sdcard/x is never requested.
TEST_F(FileJobs, ExpansionListsEveryFolderWithoutChildren) {
    ASSERT_TRUE(writeFile(onPhone("/sdcard/a.txt"), "a"));
    ASSERT_TRUE(writeFile(onPhone("/sdcard/sub/b.txt"), "b"));
    ASSERT_TRUE(QDir().mkpath(onPhone("/sdcard/empty")));
    AndroidLoadFileSys lister(&device, nullptr);
    _FileItem root(nullptr, true, QStringLiteral("/sdcard"), QString(), true, true, true);
    // This file item is created with new and deleted at the end, while root lives on the stack. It
    // is passed first to show that files in the list are skipped.
    auto* file = new _FileItem(&root, false, QStringLiteral("/sdcard/x"), QString(), true, true, true);
    ProgressForm form(QStringLiteral("Expand"));
    AndroidLoadFileSysThread thread(&lister, {file, &root}, &form, nullptr);
    const Outcome run = loadertest::runLoader(form, thread);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.steps.first().percent, 99);
    // fileCount counts the files of the whole tree: a.txt and sub/b.txt.
    EXPECT_EQ(root.fileCount(), 2);
    // A single connection served every folder in turn, and it was closed with $bye:.
    EXPECT_EQ(phoneLines("files", "$bye:"), (QStringList{"$path:/sdcard", "$path:/sdcard/empty", "$path:/sdcard/sub", "$bye:"}));
    delete file;
}

TEST_F(FileJobs, DownloadOfATreeArrivesByteExact) {
    const QByteArray big = randomBytes(600000);  // three blocks of the phone
    ASSERT_TRUE(writeFile(onPhone("/sdcard/big.bin"), big));
    ASSERT_TRUE(writeFile(onPhone("/sdcard/dir/empty.txt"), {}));
    ASSERT_TRUE(writeFile(local("big.bin"), "older content"));  // replaced
    AndroidLoadFileSys lister(&device, nullptr);
    _FileItem sdcard(nullptr, true, QStringLiteral("/sdcard"), QString(), true, true, true);
    lister.listFolder(sdcard.path, &sdcard);
    ASSERT_EQ(sdcard.children.size(), 2);
    // The second child is /sdcard/dir. Listing it lets the download see the empty file inside.
    lister.listFolder(QStringLiteral("/sdcard/dir"), sdcard.children[1]);
    const Outcome run = download({sdcard.children[0], sdcard.children[1]});
    EXPECT_EQ(run.result, 1);
    // Progress counts files: 50 percent after the first of two, 100 after the second.
    EXPECT_TRUE(run.steps.contains(Step{50, "Files:1/2"}));
    EXPECT_TRUE(run.steps.contains(Step{100, "Files:2/2"}));
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_DOWNLOAD_2_FILES"});
    EXPECT_EQ(readFile(local("big.bin")), big);
    EXPECT_TRUE(QFileInfo(local("dir/empty.txt")).isFile());
    EXPECT_EQ(QFileInfo(local("dir/empty.txt")).size(), 0);
    EXPECT_EQ(phoneLines("download", "$bye:").filter("$file:"), (QStringList{"$file:", "$file:"}));
}

// Unsafe names are skipped and counted in the success text, and only /ok.txt is actually requested
// from the phone.
TEST_F(FileJobs, DownloadRefusesNamesThatLeaveTheTarget) {
    ASSERT_TRUE(writeFile(onPhone("/ok.txt"), "ok"));
    QTemporaryDir outside;
    // link.txt in the target points at a file outside it. Writing through the link would create
    // victim.
    ASSERT_TRUE(QFile::link(outside.filePath("victim"), local("link.txt")));
    // The counts work out as follows. "/x/..", "/x/", "/x/a\nb", "/x/a\\b" and the folder ".."
    // make the 5 unsafe names. "/a\nb/c.txt" has a safe name on a path that cannot be sent.
    // "/link.txt" meets the link.
    const QStringList paths{"/x/..", "/x/", "/x/a\nb", "/x/a\\b", "/link.txt", "/ok.txt", "/a\nb/c.txt"};
    QList<_FileItem*> items;
    for (const QString& p : paths)
        items << new _FileItem(nullptr, false, p, QString(), true, true, true);
    auto* folder = new _FileItem(nullptr, true, QStringLiteral(".."), QString(), true, true, true);
    folder->children << new _FileItem(folder, false, QStringLiteral("../escape.txt"), QString(), true, true, true);
    items << folder;
    const Outcome run = download(items);
    qDeleteAll(items);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(readFile(local("ok.txt")), "ok");
    // victim must not exist, which shows nothing was written through the link.
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("victim")));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"link.txt", "ok.txt"}));
    // escape.txt must not appear in the target's parent folder either.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(target.path()).dir().filePath("escape.txt")));
    EXPECT_EQ(phoneLines("download", "$bye:").filter("$dload:"), QStringList{"$dload:/ok.txt"});
    // The folder ".." counts with its file.
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_DOWNLOAD_1_FILES Left out: 5 (their names are not safe on this "
                                     "computer). Left out: 1 (their paths cannot be sent to the phone). Left out: 1 "
                                     "(a link stands where they would be written)."});
}

// Each failure ends the run with result 0 and one box naming the cause. The three causes are a
// local file where a folder belongs, a local folder where a file belongs, and a phone path that
// cannot be opened.
TEST_F(FileJobs, DownloadFailuresEndTheRun) {
    ASSERT_TRUE(writeFile(local("afile"), "x"));
    ASSERT_TRUE(QDir().mkpath(local("adir")));
    struct Case {
        QString path;
        bool isFolder;
        QString error;
    };
    const QList<Case> cases{
        {"/afile", true, local("afile") + " is not a folder."},
        {"/adir", false, "create " + local("adir") + " error."},
        {"/missing.txt", false, "cannot open /missing.txt"},
    };
    for (const Case& c : cases) {
        _FileItem item(nullptr, c.isFolder, c.path, QString(), true, true, true);
        const Outcome run = download({&item});
        EXPECT_EQ(run.result, 0);
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_TRUE(run.boxes[0].contains(c.error)) << run.boxes[0].toStdString();
    }
    // The failed missing.txt leaves nothing behind, and the existing afile keeps its content.
    EXPECT_FALSE(QFileInfo::exists(local("missing.txt")));
    EXPECT_EQ(readFile(local("afile")), "x");
}

// The phone announces 100000 bytes, sends one 1000-byte block, waits for the "." acknowledgement
// and then goes silent.
TEST_F(FileJobs, CancelDuringAStalledFileLeavesThePreviousFile) {
    ASSERT_TRUE(writeFile(local("slow.bin"), "previous"));
    phone->setService(QStringLiteral("download"), [](SimSession& s) {
        s.expect("$dload:");
        s.sendCommand("$file:", "100000");
        s.sendRaw("$block:1000\n" + QByteArray(1000, 'x'));
        s.expectExactly(".");
        // The connection stays open until the simulator stops, so the download has to end because
        // of the cancel, not because of a closed socket.
        while (!s.app().stopping())  // silent until the test ends
            QThread::msleep(20);
    });
    _FileItem item(nullptr, false, QStringLiteral("/slow.bin"), QString(), true, true, true);
    // Cancel is pressed as soon as a progress text shows a KB amount, which is after the first
    // block has arrived.
    const Outcome run = download({&item}, [](const Outcome& r) { return r.steps.last().text.contains("KB"); });
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    // The partial download never replaces slow.bin, and no partial or temporary file is left in
    // the target, hidden ones included.
    EXPECT_EQ(readFile(local("slow.bin")), "previous");
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"slow.bin"});
}

// 1048577 bytes makes two 524288-byte blocks plus a 1-byte block. .hidden is not sent and the
// empty folder Old holds no file, so countFiles gives 1 for Photos.
TEST_F(FileJobs, UploadSendsHalfMegabyteBlocksAndMirrorsFolders) {
    const QByteArray big = randomBytes(1048577);
    ASSERT_TRUE(writeFile(local("big.bin"), big));
    ASSERT_TRUE(writeFile(local("Photos/x.jpg"), "jpeg"));
    ASSERT_TRUE(writeFile(local("Photos/.hidden"), "h"));
    ASSERT_TRUE(QDir().mkpath(local("Photos/Old")));
    EXPECT_EQ(AndroidUploadFilesThread::countFiles(QFileInfo(local("Photos"))), 1);
    const Outcome run = upload(QStringLiteral("/"), {QFileInfo(local("big.bin")), QFileInfo(local("Photos"))});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_UPLOAD_2_FILES_TO_ANDROID"});
    // The upload's progress text has spaces around the slash, unlike the download's.
    EXPECT_TRUE(run.steps.contains(Step{50, "Files:1 / 2"}));
    // The full conversation the phone received: a header per file with its destination, blocks
    // sized by their length, a "." after each file, and one $bye: at the end.
    EXPECT_EQ(phoneLines("upload", "$bye:"), (QStringList{"$file:/big.bin", "$block:524288", "$block:524288",
                                                          "$block:1", ".", "$file:/Photos/x.jpg", "$block:4", ".",
                                                          "$bye:"}));
    // The bytes must arrive whole where the simulator keeps its uploads.
    EXPECT_EQ(readFile(uploads.filePath("big.bin")), big);
    EXPECT_EQ(readFile(uploads.filePath("Photos/x.jpg")), "jpeg");
}

// plan only walks the chosen folder and does not upload. alias.jpg, a link to a file inside the
// folder, is taken. The link back to Photos adds nothing, and the two links leading outside are
// counted instead of followed.
TEST_F(FileJobs, UploadWalkStaysInsideTheChosenFolderAndEnds) {
    QTemporaryDir outside;
    ASSERT_TRUE(writeFile(outside.filePath("secret"), "s"));
    ASSERT_TRUE(writeFile(local("Photos/x.jpg"), "jpeg"));
    ASSERT_TRUE(writeFile(local("Photos/sub/y.jpg"), "y"));
    ASSERT_TRUE(QFile::link(local("Photos"), local("Photos/sub/loop")));
    ASSERT_TRUE(QFile::link(local("Photos/x.jpg"), local("Photos/alias.jpg")));
    ASSERT_TRUE(QFile::link(outside.filePath("secret"), local("Photos/secret")));
    ASSERT_TRUE(QFile::link(outside.path(), local("Photos/out")));
    const AndroidUploadFilesThread::Plan plan =
        AndroidUploadFilesThread::plan(QStringLiteral("/sdcard"), {QFileInfo(local("Photos"))});
    QStringList destinations;
    for (const auto& f : plan.files)
        destinations << f.destination;
    destinations.sort();
    EXPECT_EQ(destinations,
              (QStringList{"/sdcard/Photos/alias.jpg", "/sdcard/Photos/sub/y.jpg", "/sdcard/Photos/x.jpg"}));
    // secret and out are the two links leading outside. loop leads back inside and is not walked
    // again, so the walk ends.
    EXPECT_EQ(plan.outsideLinks, 2);

    // The success text tells what was left out and why.
    ASSERT_TRUE(writeFile(local("two\nlines.txt"), "t"));
    // The name containing a newline is the one that cannot be sent. The 3 files uploaded come from
    // Photos: x.jpg, sub/y.jpg and alias.jpg.
    const Outcome run = upload(QStringLiteral("/"), {QFileInfo(local("Photos")), QFileInfo(local("two\nlines.txt"))});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{"IDS_SUC_UPLOAD_3_FILES_TO_ANDROID Left out: 1 (their names cannot be sent to "
                                     "the phone). Left out: 2 (links that lead out of the chosen folder)."});
}

// After taking the first block the service shrinks the local file to 10 bytes and only then
// acknowledges. Reading the next block finds too few bytes, so the upload fails with one box.
TEST_F(FileJobs, UploadOfAFileThatShrinksWhileItIsSentFails) {
    const QString shrinking = local("shrinks.bin");
    ASSERT_TRUE(writeFile(shrinking, randomBytes(600000)));
    phone->setService(QStringLiteral("upload"), [shrinking](SimSession& s) {
        s.expect("$file:");
        // The number after "$block:" (7 characters) is the block length, and readExact consumes
        // exactly that many bytes.
        s.readExact(qint64(s.expect("$block:").mid(7).toLongLong()));
        QFile::resize(shrinking, 10);
        s.sendLine(".");
        s.readLine();
    });
    const Outcome run = upload(QStringLiteral("/"), {QFileInfo(shrinking)});
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains("read " + shrinking + " failed.")) << run.boxes[0].toStdString();
    // Only the first block ever reached the phone.
    EXPECT_EQ(phone->receivedLines("upload").filter("$block:").size(), 1);
}

}  // namespace
