// The commit of a backup folder's change as the next opening of the folder
// finds it: after a kill, also when another program wrote the folder in
// between, and when the names the commit uses hold something that is not
// its file.
#include "ios/backup/BackupTransaction.h"

#include "KilledCommit.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/backupfile.h"
#include "tools/ios/BackupFixture.h"
#include "tools/ios/FakeBackupTool.h"

#include "TestHelpers.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace {

const QString kUdid = BackupFixture::Device().udid;
const QString kHome = QStringLiteral("HomeDomain");

class BackupTransactionTest : public ::testing::Test {
protected:
    BackupTransactionTest() : tool(tmp.filePath(QStringLiteral("tool"))) {}
    QString root() const { return tmp.filePath(QStringLiteral("root")); }
    QString folder() const { return root() + QLatin1Char('/') + kUdid; }
    QString file(const char* path) const {
        return QDir(folder()).filePath(hashedFileName(kHome, QString::fromLatin1(path)));
    }
    // The device's files, backed up by the backup tool.
    void backUp(const QByteArray& a) {
        tool.setDeviceFile(kUdid, kHome, QStringLiteral("Library/a"), a);
        tool.setDeviceFile(kUdid, kHome, QStringLiteral("Library/b"), "b, never changed");
        ASSERT_EQ(tool.run({QStringLiteral("-u"), kUdid, QStringLiteral("backup"), root()}), 0);
    }
    // Every file of the backup before the change (the folder original) that
    // lay in the folder when it held held (digests) lies there still.
    void expectNoOldFileLost(const QString& original, const QMap<QString, QByteArray>& held) {
        const QList<QByteArray> was = held.values(), is = killedcommit::digests(folder()).values();
        const QMap<QString, QByteArray> old = killedcommit::digests(original);
        for (auto f = old.cbegin(); f != old.cend(); ++f)
            if (was.contains(f.value()))
                EXPECT_TRUE(is.contains(f.value())) << "the old " << f.key().toStdString() << " is gone";
    }

    QTemporaryDir tmp;
    FakeBackupTool tool;
};

// Another program (the backup tool) brings the folder up to date between the
// kill and the next opening: what it wrote stays, the rest is undone or kept
// as a whole, and the files always agree with the index. Without hard links
// the other program's file may have the size of the commit's own and its time
// step: it is still not taken for it.
TEST_F(BackupTransactionTest, AnotherWriterAfterAKillKeepsWhatItWrote) {
    QDir().mkpath(root());
    backUp("a, as the device had it");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    // The size of what the killed transfer writes there, "written by the transfer: Library/a".
    const QByteArray sameSize = "a, changed on the device, 34 bytes";
    const struct {
        const char* name;
        bool hardLinks;
        QByteArray written;
        bool commitsTime;
    } writers[] = {
        {"hard links", true, "a, changed on the device since", false},
        {"no hard links", false, "a, changed on the device since", false},
        {"no hard links, the commit's size and time", false, sameSize, true},
    };
    for (const auto& w : writers) {
        int timed = 0;
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(testing::Message() << w.name << ", killed at step " << step);
            killedcommit::copyFiles(original.path(), folder());
            const bool ended =
                killedcommit::runKilledAt(QStringLiteral("files"), folder(), QString(), step, w.hardLinks);
            backUp(w.written);
            if (w.commitsTime)
                timed += killedcommit::giveCommitTimes(folder());
            const QMap<QString, QByteArray> written = killedcommit::digests(folder());
            BackupManifest manifest(folder());
            ASSERT_NO_THROW(manifest.load());
            expectNoOldFileLost(original.path(), written);
            EXPECT_EQ(testutil::readFile(file("Library/a")), w.written);
            EXPECT_EQ(testutil::readFile(file("Library/b")), "b, never changed");
            killedcommit::expectIndexAgrees(folder());
            EXPECT_EQ(killedcommit::changeTraces(folder()), QStringList());
            if (ended)
                break;
        }
        if (w.commitsTime)
            EXPECT_GT(timed, 0) << "no file took the commit's size and time";
    }
}

// After a kill, another program writes a name the journal holds before the
// next opening: an empty file in place of what lies there, or where nothing
// does (exfat-fuse's failed mkfifo leaves one), or a short file renamed over
// it (a program killed half way through its write). Its file stays, but for
// an index that does not read where the kept one does: that one goes back in
// place and the other's beside it. Where it wrote over the only old index
// (with hard links its kept name too), the change is finished with its own
// index instead. The backup opens with an index that agrees with its files.
// No file the change replaced is lost: it is back under its name or kept
// under a name the opening's text gives, with the folder, and a later
// opening leaves it there. An opening cut off as it puts the index in place
// leaves it no name missing; the next one tells where the other's file is.
TEST_F(BackupTransactionTest, AnotherWritersFileAfterAKillLosesNoOldFile) {
    QDir().mkpath(root());
    backUp("a, as the device had it");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    const QMap<QString, QByteArray> old = killedcommit::digests(original.path());
    const QString manifest = QStringLiteral("Manifest.mbdb");
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool inPlace;
        bool openingCutOff;
    } writers[] = {
        {"an empty file in place", "", true, false},
        {"a short file renamed over", "29 bytes of another program.", false, false},
        {"an empty file in place, the next opening cut off", "", true, true},
    };
    for (const bool hardLinks : {true, false})
        for (const auto& w : writers) {
            const QByteArray written = QCryptographicHash::hash(w.bytes, QCryptographicHash::Sha1).toHex();
            int named = 0, cut = 0;
            bool ended = false;
            for (int step = 0; step < 100 && !ended; ++step)
                // A run for each name the journal holds (none before the journal).
                for (qsizetype n = 0, names = 1; n < names; ++n) {
                    killedcommit::copyFiles(original.path(), folder());
                    ended = killedcommit::runKilledAt(QStringLiteral("files"), folder(), QString(), step, hardLinks);
                    const QList<killedcommit::JournalLine> lines = killedcommit::journalLines(folder());
                    names = lines.size();
                    if (ended || n >= names)
                        break;
                    const QString target = lines[n].target;
                    SCOPED_TRACE(testing::Message() << (hardLinks ? "hard links, " : "no hard links, ") << w.name
                                                    << " under " << target.toStdString() << ", killed at step "
                                                    << step);
                    ++named;
                    const QString path = QDir(folder()).filePath(target);
                    if (w.inPlace) {
                        testutil::writeFile(path, w.bytes);
                    } else {
                        testutil::writeFile(outside, w.bytes);
                        ASSERT_EQ(::rename(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()),
                                  0);
                    }
                    const QMap<QString, QByteArray> held = killedcommit::digests(folder());
                    const bool oldIndexHeld = held.values().contains(old.value(manifest));
                    // Only the change's index left: the change is finished, and
                    // keeps the files it replaced as a whole run does.
                    const bool finishes = target == manifest && !oldIndexHeld;
                    QStringList targets;
                    for (const killedcommit::JournalLine& line : lines) {
                        targets << line.target;
                        if (finishes)
                            targets << line.kept;
                    }

                    QString told;  // what the openings tell
                    if (w.openingCutOff) {
                        const struct Reset {
                            ~Reset() { BackupTransaction::setFaultHook({}); }
                        } reset;
                        BackupTransaction::setFaultHook([&cut](const QString& step) {
                            if (step.startsWith(QLatin1String("put back ")) && ++cut)
                                throw std::runtime_error("cut off");
                        });
                        try {
                            told = BackupTransaction::recover(QDir(folder()));
                        } catch (const std::runtime_error&) {
                        }
                        EXPECT_TRUE(QFileInfo(QDir(folder()).filePath(manifest)).isFile());
                    }
                    BackupManifest opened(folder());
                    QString error;
                    try {
                        opened.load();
                    } catch (const std::runtime_error& e) {
                        error = QString::fromUtf8(e.what());
                    }
                    told += opened.recoveryNote() + error;
                    const QMap<QString, QByteArray> after = killedcommit::digests(folder());
                    expectNoOldFileLost(original.path(), held);
                    EXPECT_EQ(error, QString());
                    if (target == manifest) {
                        if (!finishes)
                            EXPECT_EQ(after.value(manifest), old.value(manifest));
                        else
                            EXPECT_EQ(testutil::readFile(file("Library/a")), "written by the transfer: Library/a");
                        EXPECT_TRUE(after.values().contains(written));
                        killedcommit::expectIndexAgrees(folder());
                    } else {
                        EXPECT_EQ(after.value(target), written);
                    }
                    // A name that is neither the backup's nor the change's is told,
                    // or (left by a cut-off opening) holds what one that is told holds.
                    QList<QByteArray> toldFiles;
                    for (auto f = after.cbegin(); f != after.cend(); ++f)
                        if (told.contains(f.key()))
                            toldFiles << f.value();
                    for (auto f = after.cbegin(); f != after.cend(); ++f)
                        if (!old.contains(f.key()) && !targets.contains(f.key()) &&
                            !(w.openingCutOff && toldFiles.contains(f.value()))) {
                            EXPECT_TRUE(told.contains(f.key())) << f.key().toStdString() << " is not told: "
                                                                << told.toStdString();
                            EXPECT_TRUE(told.contains(folder())) << told.toStdString();
                        }
                    EXPECT_EQ(killedcommit::changeTraces(folder()), QStringList());
                    EXPECT_EQ(BackupTransaction::recover(QDir(folder())), QString());
                    EXPECT_EQ(killedcommit::digests(folder()), after);
                }
            EXPECT_GT(named, 0);
            EXPECT_EQ(cut > 0, w.openingCutOff);
        }
}

// After a kill of the change and another program's empty, short or whole
// file under the index's name or a data file's, the opening's recovery is
// cut off at each of its own steps, in the second of the journal, where a
// name it keeps the other's file under could be one the journal holds. The
// next opening finds an index (that agrees with the files, but for the
// other's data file, which stays), and neither an old file nor the other's
// is lost.
TEST_F(BackupTransactionTest, ARecoveryCutOffAtAnyOfItsStepsLosesNoFile) {
    QDir().mkpath(root());
    backUp("a, as the device had it");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    const QString manifest = QStringLiteral("Manifest.mbdb");
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool inPlace;
    } writers[] = {
        {"an empty file in place", "", true},
        {"a short file renamed over", "29 bytes of another program.", false},
        {"a whole file renamed over", QByteArray("a whole file of another program, ").repeated(100), false},
    };
    const struct Reset {
        ~Reset() {
            BackupTransaction::setFaultHook({});
            BackupTransaction::setClock({});
        }
    } reset;
    int cut = 0;
    // The journal's second and names after a kill at step; none before the journal.
    const auto killAt = [&](int step, bool hardLinks, qint64& second, QStringList& journaled) {
        killedcommit::copyFiles(original.path(), folder());
        const bool ended = killedcommit::runKilledAt(QStringLiteral("files"), folder(), QString(), step, hardLinks);
        second = 0;
        journaled.clear();
        for (const killedcommit::JournalLine& line : killedcommit::journalLines(folder())) {
            journaled << line.target;
            if (!line.kept.isEmpty())
                second = line.kept.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0).toLongLong();
        }
        return ended;
    };
    // A run per case and per step of the recovery: a copy of the folder
    // would not be the files the journal's stamps name.
    for (const bool hardLinks : {true, false})
        for (int step = 0; step < 100; ++step) {
            qint64 second = 0;
            QStringList journaled;
            if (killAt(step, hardLinks, second, journaled))
                break;
            if (second == 0)
                continue;
            for (const QString& target : {manifest, a})
                for (const auto& w : writers)
                    for (int recoveryStep = 0; journaled.contains(target); ++recoveryStep) {
                        SCOPED_TRACE(testing::Message()
                                     << (hardLinks ? "hard links, " : "no hard links, ") << w.name << " under "
                                     << target.toStdString() << ", killed at step " << step
                                     << ", the recovery cut off at its step " << recoveryStep);
                        ASSERT_FALSE(killAt(step, hardLinks, second, journaled));
                        const QString path = QDir(folder()).filePath(target);
                        if (w.inPlace) {
                            testutil::writeFile(path, w.bytes);
                        } else {
                            testutil::writeFile(outside, w.bytes);
                            ASSERT_EQ(::rename(QFile::encodeName(outside).constData(),
                                               QFile::encodeName(path).constData()),
                                      0);
                        }
                        const QMap<QString, QByteArray> held = killedcommit::digests(folder());
                        const QByteArray others = QCryptographicHash::hash(w.bytes, QCryptographicHash::Sha1).toHex();
                        BackupTransaction::setClock([second] { return second; });
                        int seen = 0;
                        BackupTransaction::setFaultHook([&seen, recoveryStep](const QString&) {
                            if (seen++ == recoveryStep)
                                throw std::runtime_error("cut off");
                        });
                        bool whole = true;
                        try {
                            BackupTransaction::recover(QDir(folder()));
                        } catch (const std::runtime_error&) {
                            whole = false;
                        }
                        BackupTransaction::setFaultHook({});
                        ASSERT_NO_THROW(BackupManifest(folder()).load());
                        const QMap<QString, QByteArray> after = killedcommit::digests(folder());
                        // The other's data file stays under its name, whatever the index says of it.
                        if (target == manifest)
                            killedcommit::expectIndexAgrees(folder());
                        else
                            EXPECT_EQ(after.value(target), others);
                        expectNoOldFileLost(original.path(), held);
                        EXPECT_TRUE(after.values().contains(others));
                        EXPECT_EQ(killedcommit::changeTraces(folder()), QStringList());
                        BackupTransaction::setClock({});
                        if (whole)
                            break;
                        ++cut;
                    }
        }
    EXPECT_GT(cut, 0);
}

// A commit that fails after another program wrote a name it had emptied
// (without hard links the old file moved to its kept name first) undoes the
// rest: the other's file stays, the old one under its kept name, and the
// failure's text gives the folder and that name.
TEST_F(BackupTransactionTest, AFailedCommitSaysWhereItKeptAFileItCouldNotPutBack) {
    QDir().mkpath(root());
    backUp("a, old");
    const QMap<QString, QByteArray> before = killedcommit::files(folder());
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    const struct Reset {
        ~Reset() {
            BackupTransaction::setFaultHook({});
            BackupTransaction::setHardLinksRefused(false);
        }
    } reset;
    BackupTransaction::setHardLinksRefused(true);
    BackupTransaction::setFaultHook([&](const QString& step) {
        if (step == QStringLiteral("replace ") + a) {
            testutil::writeFile(file("Library/a"), "another program's");
            throw std::runtime_error("the disk went away");
        }
    });
    QString error;
    try {
        BackupTransaction change{QDir(folder())};
        MbdbIndex index = change.readManifest();
        testutil::writeFile(change.stageFile(a), "a, new");
        change.addToIndex(index, kHome, QStringLiteral("Library/a"));
        change.stageManifest(index);
        change.commit();
    } catch (const std::runtime_error& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("the disk went away"))) << error.toStdString();
    const QStringList kept = QDir(folder()).entryList({a + QStringLiteral("-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testutil::readFile(QDir(folder()).filePath(kept[0])), "a, old");
    EXPECT_TRUE(error.contains(kept[0]) && error.contains(folder())) << error.toStdString();
    QMap<QString, QByteArray> expected = before;
    expected.insert(a, "another program's");
    expected.insert(kept[0], "a, old");
    EXPECT_EQ(killedcommit::files(folder()), expected);
}

// A FIFO would block every opening of the backup, a link or a damaged
// journal fail it: each is refused at once, naming the file to move away. A
// folder there leaves the backup readable; only a change refuses it. So does
// a link, a folder or a FIFO under a file the change replaces: it would
// become the kept copy, which no undo may put back. The change reads the
// index and the files it records before it replaces them: the same refusal
// meets what is not a file there.
TEST_F(BackupTransactionTest, NamesThatAreNotFilesAreRefusedWithTheFileToMoveAway) {
    QDir().mkpath(root());
    backUp("a");
    const QMap<QString, QByteArray> before = killedcommit::files(folder());
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    struct Case {
        const char* name;
        const char* entry;
        std::function<bool(const QByteArray& path)> make;
        bool readable = false;
    };
    const QByteArray elsewhere = QFile::encodeName(tmp.filePath(QStringLiteral("elsewhere")));
    testutil::writeFile(QString::fromLocal8Bit(elsewhere), "backup commit 2\tlink\n");
    const auto fifo = [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; };
    const auto link = [&](const QByteArray& p) { return ::symlink(elsewhere.constData(), p.constData()) == 0; };
    const auto folderAt = [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; };
    const auto garbage = [](const QByteArray& p) {
        testutil::writeFile(QString::fromLocal8Bit(p), "not a journal");
        return true;
    };
    const QList<Case> cases{
        {"fifoJournal", "Manifest.mbdb.journal", fifo},
        {"linkedJournal", "Manifest.mbdb.journal", link},
        {"folderJournal", "Manifest.mbdb.journal", folderAt, true},
        {"damagedJournal", "Manifest.mbdb.journal", garbage},
        {"fifoLock", "Manifest.mbdb.lock", fifo},
        {"linkedLock", "Manifest.mbdb.lock", link},
        {"folderLock", "Manifest.mbdb.lock", folderAt, true},
        {"linkedTarget", "", link, true},
        {"folderTarget", "", folderAt, true},
        {"fifoTarget", "", fifo, true},
        {"fifoIndex", "Manifest.mbdb", fifo},
        {"linkedIndex", "Manifest.mbdb", link},
        {"folderIndex", "Manifest.mbdb", folderAt},
    };
    const QString aside = tmp.filePath(QStringLiteral("aside"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(folder()).filePath(*c.entry ? QString::fromLatin1(c.entry) : a);
        const bool displaced = QFileInfo(path).isFile() && QFile::rename(path, aside);
        ASSERT_TRUE(c.make(QFile::encodeName(path)));
        const auto expectRefused = [&](const std::function<void()>& open) {
            try {
                open();
                ADD_FAILURE() << "opened";
            } catch (const std::runtime_error& e) {
                const QString text = QString::fromUtf8(e.what());
                EXPECT_TRUE(text.contains(path)) << e.what();
                EXPECT_TRUE(text.contains(QStringLiteral("Move it out of the backup folder"))) << e.what();
                EXPECT_TRUE(text.contains(QStringLiteral("the backup itself is untouched"))) << e.what();
            }
        };
        if (c.readable)
            EXPECT_NO_THROW(BackupManifest(folder()).load());
        else
            expectRefused([&] { BackupManifest(folder()).load(); });
        expectRefused([&] {
            BackupTransaction change{QDir(folder())};
            MbdbIndex index = change.readManifest();
            change.addToIndex(index, kHome, QStringLiteral("Library/a"));
        });
        expectRefused([&] {
            BackupTransaction change{QDir(folder())};
            change.stageFile(a);
            change.stageManifest({});
            change.commit();
        });
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (displaced)
            ASSERT_TRUE(QFile::rename(aside, path));
        EXPECT_EQ(killedcommit::files(folder()), before);
        EXPECT_EQ(testutil::readFile(QString::fromLocal8Bit(elsewhere)), "backup commit 2\tlink\n");
    }
}

// What runs killed before their journal left beside the backup's files goes
// at the next opening, and with it the reason to recover at every opening.
// Files of other programs stay, also under names like those.
TEST_F(BackupTransactionTest, LeftoversOfAKilledRunAreSwept) {
    QDir().mkpath(root());
    backUp("a");
    const QMap<QString, QByteArray> before = killedcommit::files(folder());
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    const struct {
        const char* name;
        QStringList files;
    } cases[] = {
        {"staged database with SQLite's files", {a + "1700000000.tmp", a + "1700000000.tmp-journal",
                                                 a + "1700000000.tmp-wal", a + "1700000000.tmp-shm"}},
        {"link probe", {a + "1700000000.tmp.1", a + "1700000000.tmp.1-link"}},
        {"journal being written", {"Manifest.mbdb.journal.tmp"}},
        {"staged index at its rename", {"Manifest.mbdb1700000000.tmp", "Manifest.mbdb1700000000.tmp.AbCdEf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : c.files)
            testutil::writeFile(QDir(folder()).filePath(name), "left over");
        BackupTransaction::recover(QDir(folder()));
        EXPECT_EQ(killedcommit::files(folder()), before);
    }
    QMap<QString, QByteArray> others = before;
    for (const char* name : {"Manifest.mbdb.journal.backup", "Manifest.mbdb.journal.old", "qt_temp.AbCdEf"}) {
        testutil::writeFile(QDir(folder()).filePath(QString::fromLatin1(name)), "another program's");
        others.insert(QString::fromLatin1(name), "another program's");
    }
    testutil::writeFile(QDir(folder()).filePath(a + "1700000000.tmp"), "left over");
    BackupTransaction::recover(QDir(folder()));
    EXPECT_EQ(killedcommit::files(folder()), others);
    // Nor do they make each opening look for a change to undo, taking the lock.
    killedcommit::FolderEvents made(folder(), IN_CREATE);
    BackupTransaction::recover(QDir(folder()));
    EXPECT_EQ(made.names(), QStringList());
}

// After a kill that left a journal, what the undo cannot take for a file of
// the backup stops the opening with a text that names it and says that a
// change waits to be undone, and nothing changes: a FIFO under a name the
// change replaces, a folder or a link under the name it kept the old file
// under, a file it must read and cannot (on a volume without hard links the
// file the commit put in place; the journal), a folder that takes no writes,
// also where the killed run's lock file there stays writable.
// Once that is mended the next opening undoes the change. (Folders and links
// under the replaced names: the kill tests of the transfers.)
TEST_F(BackupTransactionTest, AnUnfinishedChangeWaitsForWhatItCannotTakeForAFile) {
    QDir().mkpath(root());
    backUp("a, old");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    enum class At { Target, Kept, Journal, Folder };
    enum class Make { Fifo, Folder, Link, Unreadable, Unwritable, UnwritableButTheLock };
    const struct {
        const char* name;
        bool hardLinks;
        At at;
        Make make;
    } cases[] = {
        {"a FIFO under the replaced name", true, At::Target, Make::Fifo},
        {"a folder under the kept name", false, At::Kept, Make::Folder},
        {"a link under the kept name", true, At::Kept, Make::Link},
        {"the new file unreadable", false, At::Target, Make::Unreadable},
        {"the journal unreadable", true, At::Journal, Make::Unreadable},
        {"the folder read-only", false, At::Folder, Make::Unwritable},
        {"the folder read-only, its lock writable", true, At::Folder, Make::UnwritableButTheLock},
    };
    // The opening's error for a user other than root, who reads and writes
    // every file: one who may read the folder and all in it but unreadable,
    // and write them all where writable (the lock file also where lockWritable).
    const auto openAsAUser = [&](const QString& unreadable, bool writable, bool lockWritable = false) {
        for (const QString& f : {tmp.path(), root()})
            QFile::setPermissions(f, QFile::permissions(f) | QFile::ExeOther);
        const QFileDevice::Permissions read(0x4444), write(0x2222);
        QFile::setPermissions(folder(), QFileDevice::Permissions(0x5555) | (writable ? write : read));
        for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::Hidden)) {
            const QString f = QDir(folder()).filePath(name);
            const bool w = writable || (lockWritable && name == QLatin1String("Manifest.mbdb.lock"));
            QFile::setPermissions(f, f == unreadable ? QFileDevice::Permissions() : read | (w ? write : read));
        }
        QProcess child;
        child.start(QStringLiteral(QV_KILLED_COMMIT_CHILD), {QStringLiteral("open"), folder(), QStringLiteral("-"),
                                                             QStringLiteral("0"), QStringLiteral("links")});
        EXPECT_TRUE(child.waitForFinished(-1));
        EXPECT_EQ(child.exitCode(), 4);
        return QString::fromUtf8(child.readAllStandardOutput());
    };
    const QString aside = tmp.filePath(QStringLiteral("aside")), elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
    testutil::writeFile(elsewhere, "a file outside the backup");
    for (const auto& c : cases) {
        int met = 0;
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(testing::Message() << c.name << ", killed at step " << step);
            killedcommit::copyFiles(original.path(), folder());
            if (killedcommit::runKilledAt(QStringLiteral("files"), folder(), QString(), step, c.hardLinks))
                break;
            QString kept;
            for (const killedcommit::JournalLine& line : killedcommit::journalLines(folder()))
                if (line.target == a)
                    kept = QDir(folder()).filePath(line.kept);
            const QString path = c.at == At::Target  ? file("Library/a")
                                 : c.at == At::Kept    ? kept
                                 : c.at == At::Journal ? QDir(folder()).filePath(QStringLiteral("Manifest.mbdb.journal"))
                                                       : folder();
            // The journal names a; its kept copy is there; a is the commit's new file, the one read.
            const bool applies =
                !kept.isEmpty() && (c.make == Make::Unreadable && c.at == At::Target
                                        ? testutil::readFile(path).startsWith("written by the transfer")
                                        : c.at != At::Kept || QFileInfo::exists(kept));
            if (!applies)
                continue;
            ++met;
            const QMap<QString, QByteArray> before = killedcommit::digests(folder());
            if (c.make == Make::Unreadable) {
                killedcommit::expectUndoWaitsFor(openAsAUser(path, true), path);
                ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            } else if (c.make == Make::Unwritable || c.make == Make::UnwritableButTheLock) {
                const bool lockLeft = c.make == Make::UnwritableButTheLock;
                if (lockLeft)
                    ASSERT_TRUE(QFileInfo(QDir(folder()).filePath(QStringLiteral("Manifest.mbdb.lock"))).isFile());
                killedcommit::expectUndoWaitsFor(openAsAUser(QString(), false, lockLeft), path);
                ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
            } else {
                const bool displaced = QFileInfo(path).isFile() && QFile::rename(path, aside);
                const QByteArray name = QFile::encodeName(path), to = QFile::encodeName(elsewhere);
                ASSERT_EQ(c.make == Make::Fifo     ? ::mkfifo(name.constData(), 0600)
                          : c.make == Make::Folder ? ::mkdir(name.constData(), 0700)
                                                   : ::symlink(to.constData(), name.constData()),
                          0);
                killedcommit::expectUndoWaitsFor(killedcommit::openingError(folder()), path);
                c.make == Make::Folder ? QDir().rmdir(path) : QFile::remove(path);
                if (displaced)
                    ASSERT_TRUE(QFile::rename(aside, path));
            }
            EXPECT_EQ(killedcommit::digests(folder()), before);  // the journal and the kept copies stay
            ASSERT_NO_THROW(BackupManifest(folder()).load());
            EXPECT_EQ(killedcommit::digests(folder()), killedcommit::digests(original.path()));
            killedcommit::expectIndexAgrees(folder());
        }
        EXPECT_GT(met, 0) << c.name;
    }
}

// Recovery reads each file it checks once: on a volume without hard links it
// reads the whole of each file the commit put in place, the index among
// them, which may run to tens of megabytes. So does the commit each file it
// stages, for the index and for the journal.
TEST_F(BackupTransactionTest, RecoveryAndCommitReadEachFileOnce) {
    QDir().mkpath(root());
    backUp("a");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    const auto expectEachReadOnce = [](killedcommit::FolderEvents& events) {
        const QStringList names = events.names();
        for (const QString& name : QSet<QString>(names.cbegin(), names.cend()))
            EXPECT_LE(events.reads(name), 1) << name.toStdString();
    };
    int read = 0;
    for (int step = 0; step < 100; ++step) {
        SCOPED_TRACE(testing::Message() << "killed at step " << step);
        killedcommit::copyFiles(original.path(), folder());
        killedcommit::FolderEvents committing(folder(), IN_OPEN | IN_ACCESS);
        const bool ended = killedcommit::runKilledAt(QStringLiteral("files"), folder(), QString(), step, false);
        expectEachReadOnce(committing);
        if (ended)
            break;
        killedcommit::FolderEvents recovering(folder(), IN_OPEN | IN_ACCESS);
        BackupTransaction::recover(QDir(folder()));
        expectEachReadOnce(recovering);
        read += recovering.reads(QStringLiteral("Manifest.mbdb"));
    }
    EXPECT_GT(read, 0) << "no recovery read the index";
}

// Journals that earlier versions of the program left, killed after they kept
// "a" and put its new content in place: the first names no stamps, the
// second no SHA-1 of the new file (there size and time alone say it is the
// commit's). The change is still undone.
TEST_F(BackupTransactionTest, AJournalOfAnEarlierFormatIsStillUndone) {
    const auto stamp = [](const QString& path) {
        const std::optional<backupfile::Stamp> s = backupfile::stampOf(path);
        return s ? QStringLiteral("%1:%2:%3:%4").arg(s->device).arg(s->inode).arg(s->size).arg(s->mtimeNs) : QString();
    };
    const struct {
        const char* name;
        bool keptByLink;
        QString header;
        bool stamps;
    } cases[] = {
        {"first format", true, QStringLiteral("backup commit 1"), false},
        {"second format, kept by a move", false, QStringLiteral("backup commit 2\tmove"), true},
    };
    QDir().mkpath(root());
    backUp("a, old");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    const QMap<QString, QByteArray> before = killedcommit::files(folder());
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    const QString target = file("Library/a"), kept = target + QStringLiteral("-1700000000"),
                  staged = target + QStringLiteral("1700000000.tmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        killedcommit::copyFiles(original.path(), folder());
        const QString stampBefore = stamp(target);
        const QByteArray from = QFile::encodeName(target), to = QFile::encodeName(kept);
        ASSERT_EQ(c.keptByLink ? ::link(from.constData(), to.constData()) : ::rename(from.constData(), to.constData()),
                  0);
        testutil::writeFile(staged, "a, new");
        const QString stampAfter = stamp(staged);
        ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), from.constData()), 0);
        const QString entry = a + "\t" + a + "1700000000.tmp\t" + a + "-1700000000" +
                              (c.stamps ? "\t" + stampBefore + "\t" + stampAfter : QString());
        testutil::writeFile(QDir(folder()).filePath(QStringLiteral("Manifest.mbdb.journal")),
                            (c.header + "\n" + entry + "\n").toUtf8());
        BackupTransaction::recover(QDir(folder()));
        EXPECT_EQ(killedcommit::files(folder()), before);
    }
}

}  // namespace
