// The commit of a backup folder's change as the next opening of the folder
// finds it: after a kill, also when another program wrote the folder in
// between, and when the names the commit keeps for itself hold something
// that is not its file.
#include "ios/backup/BackupTransaction.h"

#include "KilledCommit.h"
#include "ios/backup/BackupManifest.h"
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
// as a whole, and the files always agree with the index.
TEST_F(BackupTransactionTest, AnotherWriterAfterAKillKeepsWhatItWrote) {
    QDir().mkpath(root());
    backUp("a, as the device had it");
    QTemporaryDir original;
    killedcommit::copyFiles(folder(), original.path());
    for (const bool hardLinks : {true, false}) {
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(testing::Message()
                         << (hardLinks ? "hard links" : "no hard links") << ", killed at step " << step);
            killedcommit::copyFiles(original.path(), folder());
            const bool ended = killedcommit::runKilledAt(QStringLiteral("files"), folder(), QString(), step, hardLinks);
            backUp("a, changed on the device since");
            BackupManifest manifest(folder());
            ASSERT_NO_THROW(manifest.load());
            EXPECT_EQ(testutil::readFile(file("Library/a")), "a, changed on the device since");
            EXPECT_EQ(testutil::readFile(file("Library/b")), "b, never changed");
            killedcommit::expectIndexAgrees(folder());
            EXPECT_EQ(killedcommit::changeTraces(folder()), QStringList());
            if (ended)
                break;
        }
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

// A journal that an earlier version of the program left names no stamps:
// its change is still undone.
TEST_F(BackupTransactionTest, AJournalOfTheFirstFormatIsStillUndone) {
    QDir().mkpath(root());
    backUp("a, old");
    const QMap<QString, QByteArray> before = killedcommit::files(folder());
    const QString a = hashedFileName(kHome, QStringLiteral("Library/a"));
    // Killed after the kept link and the replacement of "a".
    ASSERT_EQ(::link(QFile::encodeName(file("Library/a")).constData(),
                     QFile::encodeName(file("Library/a") + QStringLiteral("-1700000000")).constData()),
              0);
    testutil::writeFile(file("Library/a") + QStringLiteral("1700000000.tmp"), "a, new");
    ASSERT_EQ(::rename(QFile::encodeName(file("Library/a") + QStringLiteral("1700000000.tmp")).constData(),
                       QFile::encodeName(file("Library/a")).constData()),
              0);
    testutil::writeFile(QDir(folder()).filePath(QStringLiteral("Manifest.mbdb.journal")),
                        ("backup commit 1\n" + a + "\t" + a + "1700000000.tmp\t" + a + "-1700000000\n").toUtf8());
    BackupTransaction::recover(QDir(folder()));
    EXPECT_EQ(killedcommit::files(folder()), before);
}

}  // namespace
