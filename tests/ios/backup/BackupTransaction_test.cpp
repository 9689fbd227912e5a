// The commit of a backup folder's change as the next opening of the folder
// finds it: after a kill, also when another program wrote the folder in
// between, and when the names the commit keeps for itself hold something
// that is not its file.
#include "ios/backup/BackupTransaction.h"

#include "KilledCommit.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/backupfile.h"
#include "tools/ios/BackupFixture.h"
#include "tools/ios/FakeBackupTool.h"

#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
            BackupManifest manifest(folder());
            ASSERT_NO_THROW(manifest.load());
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

// A FIFO would block every opening of the backup, a link or a damaged
// journal fail it: each is refused at once, naming the file to move away. A
// folder there leaves the backup readable; only a change refuses it.
TEST_F(BackupTransactionTest, NamesThatAreNotFilesAreRefusedWithTheFileToMoveAway) {
    QDir().mkpath(root());
    backUp("a");
    const QMap<QString, QByteArray> before = killedcommit::files(folder());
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(folder()).filePath(QString::fromLatin1(c.entry));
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
        expectRefused([&] { BackupTransaction change{QDir(folder())}; });
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        EXPECT_EQ(killedcommit::files(folder()), before);
        EXPECT_EQ(testutil::readFile(QString::fromLocal8Bit(elsewhere)), "backup commit 2\tlink\n");
    }
}

// What runs killed before their journal left beside the backup's files goes
// at the next opening, and with it the reason to recover at every opening.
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
        {"journal being written", {"Manifest.mbdb.journal.qTsWxy"}},
        {"staged index at its rename", {"Manifest.mbdb1700000000.tmp", "Manifest.mbdb1700000000.tmp.AbCdEf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : c.files)
            testutil::writeFile(QDir(folder()).filePath(name), "left over");
        BackupTransaction::recover(QDir(folder()));
        EXPECT_EQ(killedcommit::files(folder()), before);
    }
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
