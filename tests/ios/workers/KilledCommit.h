#pragma once
// Kills a transfer into a backup folder at every step of the backup's
// change (killed_commit_child) and opens the backup after each kill as the
// program does: it must be the old backup, file for file, with an index that
// agrees with its files.
#include "ios/backup/BackupManifest.h"
#include "ios/backup/mbdb.h"

#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace killedcommit {

// The folder's files (not below) with their bytes.
inline QMap<QString, QByteArray> files(const QString& folder) {
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(name, testutil::readFile(QDir(folder).filePath(name)));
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

// Another program's writes on a volume without hard links, where a file's
// stamp is its size and a time in steps of up to 2 s: gives each file that a
// killed commit's journal names, and that has the size of the file the commit
// put there, that file's time. The number of files so set.
inline int giveCommitTimes(const QString& folder) {
    QFile journal(QDir(folder).filePath(QStringLiteral("Manifest.mbdb.journal")));
    if (!journal.open(QIODevice::ReadOnly))
        return 0;
    int given = 0;
    const QList<QByteArray> lines = journal.readAll().split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        // target, staged, kept, stamp before, stamp after (device:inode:size:ns), ...
        const QList<QByteArray> fields = line.split('\t');
        const QList<QByteArray> after = fields.value(4).split(':');
        const QString target = QDir(folder).filePath(QString::fromUtf8(fields[0]));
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

// kind and work as killed_commit_child takes them; restore() puts the
// backup and the work folder back as they were before each run. Runs on a
// volume with hard links and on one without.
inline void expectEveryKillLeavesTheOldBackup(const QString& kind, const QString& backup, const QString& work,
                                              const std::function<void()>& restore) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        restore();
        const QMap<QString, QByteArray> before = files(backup);
        int kills = 0;
        for (int step = 0; step < 100; ++step) {
            restore();
            const bool ended = runKilledAt(kind, backup, work, step, hardLinks);
            BackupManifest manifest(backup);
            ASSERT_NO_THROW(manifest.load()) << "killed at step " << step;
            expectIndexAgrees(backup);
            if (ended) {
                EXPECT_NE(files(backup), before);  // the whole run changed it
                break;
            }
            ++kills;
            EXPECT_EQ(files(backup), before) << "killed at step " << step;
        }
        EXPECT_GE(kills, 6);  // staging, journal, keeping and replacing the database and the index
    }
}

}  // namespace killedcommit
