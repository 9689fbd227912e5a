#pragma once
// Kills a transfer into a backup folder at every step of the backup's
// change (killed_commit_child) and opens the backup after each kill as the
// program does: it must be the old backup, file for file, with an index that
// agrees with its files.
#include "ios/backup/BackupManifest.h"
#include "ios/backup/BackupTransaction.h"
#include "ios/backup/mbdb.h"

#include "TestHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace killedcommit {

// The folder's files (not below) with their bytes.
inline QMap<QString, QByteArray> files(const QString& folder) {
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(name, testutil::readFile(QDir(folder).filePath(name)));
    return out;
}

// The folder's files (not below) with the SHA-1 of their bytes, but the
// lock, which the next holder removes: a difference reads short.
inline QMap<QString, QByteArray> digests(const QString& folder) {
    QMap<QString, QByteArray> out = files(folder);
    out.remove(QStringLiteral("Manifest.mbdb.lock"));
    for (QByteArray& bytes : out)
        bytes = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return out;
}

// Makes folder to a copy of the files of from.
inline void copyFiles(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden | QDir::System))
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)));
}

// The names a change of the folder uses for itself, left by a run that was
// killed: its journal, its lock, its staged files.
inline QStringList changeTraces(const QString& folder) {
    static const QRegularExpression trace(QStringLiteral("journal|lock|\\d\\.tmp"));
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(trace);
}

// Every file the index names is there with the recorded size and hash.
inline void expectIndexAgrees(const QString& folder) {
    const MbdbIndex index = readMbdb(QDir(folder).filePath(QStringLiteral("Manifest.mbdb")));
    for (const MbdbRecord& r : index) {
        if (r.isFolder())
            continue;
        const QString path = QDir(folder).filePath(r.hashedName());
        EXPECT_TRUE(QFileInfo(path).isFile()) << r.path.toString().toStdString();
        EXPECT_EQ(r.size, quint64(QFileInfo(path).size())) << r.path.toString().toStdString();
        EXPECT_EQ(r.dataHash.bytes, sha1OfFile(path)) << r.path.toString().toStdString();
    }
}

// One file of a killed commit's journal: the name it replaces, the name it
// keeps the old file under (empty for a new file) and the stamp of the file
// it puts there (device:inode:size:ns).
struct JournalLine {
    QString target, kept;
    QByteArray after;
};

// The journal's files; none when the kill came before it.
inline QList<JournalLine> journalLines(const QString& folder) {
    QFile journal(QDir(folder).filePath(QStringLiteral("Manifest.mbdb.journal")));
    if (!journal.open(QIODevice::ReadOnly))
        return {};
    QList<JournalLine> out;
    const QList<QByteArray> lines = journal.readAll().split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        // target, staged, kept, stamp before, stamp after, ...
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 5)
            out.append({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[2]), fields[4]});
    }
    return out;
}

// Another program's writes on a volume without hard links, where a file's
// stamp is its size and a time in steps of up to 2 s: gives each file that a
// killed commit's journal names, and that has the size of the file the commit
// put there, that file's time. The number of files so set.
inline int giveCommitTimes(const QString& folder) {
    int given = 0;
    for (const JournalLine& line : journalLines(folder)) {
        const QList<QByteArray> after = line.after.split(':');
        const QString target = QDir(folder).filePath(line.target);
        if (after.size() != 4 || QFileInfo(target).size() != after[2].toLongLong())
            continue;
        const qint64 ns = after[3].toLongLong();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
        ++given;
    }
    return given;
}

// Runs killed_commit_child (kind, backup and work as it takes them) killed
// before step, on a volume with or without hard links. True when the run
// ended by itself, with exit code 0.
inline bool runKilledAt(const QString& kind, const QString& backup, const QString& work, int step, bool hardLinks) {
    QProcess child;
    child.start(
        QStringLiteral(QV_KILLED_COMMIT_CHILD),
        {kind, backup, work, QString::number(step), hardLinks ? QStringLiteral("links") : QStringLiteral("nolinks")});
    EXPECT_TRUE(child.waitForFinished(-1)) << child.errorString().toStdString();
    if (child.exitStatus() != QProcess::NormalExit)
        return false;
    EXPECT_EQ(child.exitCode(), 0);
    return true;
}

// The error of opening the backup as the program does; empty when it opens.
inline QString openingError(const QString& backup) {
    try {
        BackupManifest(backup).load();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Whether an opening's error names path and says that an unfinished change
// waits to be undone.
inline void expectUndoWaitsFor(const QString& error, const QString& path) {
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("An unfinished change of this backup waits to be undone")))
        << error.toStdString();
}

// After a kill that left a journal, another program puts a folder, then a
// link (to the file that was there), under each name the change replaces:
// opening the backup stops, and changes nothing. Then the user moves it out
// of the way. The file it took the place of stays gone, but where the change
// kept no copy of it, the only one there was: that one the test puts back,
// as the opening cannot bring back what another program removed.
inline void expectObstaclesStopTheUndo(const QString& backup) {
    QTemporaryDir aside;
    const QString elsewhere = aside.filePath(QStringLiteral("elsewhere"));
    testutil::writeFile(elsewhere, "a file outside the backup");
    for (const JournalLine& line : journalLines(backup)) {
        const QString target = QDir(backup).filePath(line.target);
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(testing::Message() << (folder ? "a folder" : "a link") << " at " << line.target.toStdString());
            QMap<QString, QByteArray> expected = digests(backup);
            const bool onlyCopy = !line.kept.isEmpty() && !QFileInfo::exists(QDir(backup).filePath(line.kept));
            const QString moved = aside.filePath(line.target);
            const bool had = QFileInfo(target).isFile();
            if (had) {
                QFile::remove(moved);
                ASSERT_TRUE(QFile::rename(target, moved));
            }
            ASSERT_TRUE(folder ? QDir().mkdir(target) : QFile::link(had ? moved : elsewhere, target));
            expectUndoWaitsFor(openingError(backup), target);
            ASSERT_TRUE(folder ? QDir().rmdir(target) : QFile::remove(target));
            if (had && onlyCopy)
                ASSERT_TRUE(QFile::rename(moved, target));
            else
                expected.remove(line.target);
            EXPECT_EQ(digests(backup), expected);  // the journal and the kept copies stay
        }
    }
}

// The names of a folder's entries that the events of mask (inotify) met
// while it lives, one per event. Equal events in a row reach it as one.
class FolderEvents {
public:
    FolderEvents(const QString& folder, quint32 mask) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), mask), 0);
    }
    ~FolderEvents() { ::close(fd_); }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    QStringList names() {
        alignas(struct inotify_event) char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if (event->len > 0) {  // else the folder itself
                    names_.append(QFile::decodeName(event->name));
                    masks_.append(event->mask);
                }
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        return names_;
    }

    // How often name was opened and then read from, with IN_OPEN and
    // IN_ACCESS in the mask: opens alone cannot be counted, as two in a row
    // are one event.
    int reads(const QString& name) {
        const QStringList all = names();
        int reads = 0;
        bool opened = false;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i] != name)
                continue;
            if (masks_[i] & IN_OPEN)
                opened = true;
            else if (opened && (masks_[i] & IN_ACCESS)) {
                ++reads;
                opened = false;
            }
        }
        return reads;
    }

private:
    int fd_;
    QStringList names_;
    QList<quint32> masks_;
};

// Every name a whole run made in the folder and did not leave there (its
// temporary files, those of Qt and SQLite included) is one that sweep()
// removes: left by a run killed while it lay there, it would go. A backup's
// journal is undone instead.
inline void expectEveryPassingNameIsSwept(const QString& folder, const QStringList& created,
                                          const std::function<void()>& sweep) {
    QStringList passing;
    for (const QString& name : created)
        if (!QFileInfo::exists(QDir(folder).filePath(name)) && name != QLatin1String("Manifest.mbdb.journal"))
            passing << name;
    passing.removeDuplicates();
    EXPECT_FALSE(passing.isEmpty());
    for (const QString& name : std::as_const(passing))
        testutil::writeFile(QDir(folder).filePath(name), "left by a killed run");
    sweep();
    QStringList left;
    for (const QString& name : std::as_const(passing))
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            left << name;
    EXPECT_EQ(left, QStringList());
    for (const QString& name : std::as_const(left))
        QFile::remove(QDir(folder).filePath(name));
}

// kind and work as killed_commit_child takes them; restore() puts the
// backup and the work folder back as they were before each run. Runs on a
// volume with hard links and on one without. After each kill, what another
// program puts under the names the change replaces stops the opening until
// it is moved out (expectObstaclesStopTheUndo); of the whole run, no name
// stays that the next opening would not sweep.
inline void expectEveryKillLeavesTheOldBackup(const QString& kind, const QString& backup, const QString& work,
                                              const std::function<void()>& restore) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        restore();
        const QMap<QString, QByteArray> before = files(backup);
        int kills = 0;
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(testing::Message() << "killed at step " << step);
            restore();
            FolderEvents created(backup, IN_CREATE | IN_MOVED_TO);
            const bool ended = runKilledAt(kind, backup, work, step, hardLinks);
            if (!ended)
                expectObstaclesStopTheUndo(backup);
            BackupManifest manifest(backup);
            ASSERT_NO_THROW(manifest.load()) << "killed at step " << step;
            expectIndexAgrees(backup);
            if (ended) {
                EXPECT_NE(files(backup), before);  // the whole run changed it
                expectEveryPassingNameIsSwept(backup, created.names(),
                                              [&] { BackupTransaction::recover(QDir(backup)); });
                break;
            }
            ++kills;
            EXPECT_EQ(files(backup), before) << "killed at step " << step;
        }
        EXPECT_GE(kills, 6);  // staging, journal, keeping and replacing the database and the index
    }
}

}  // namespace killedcommit
