/*
 * Simulates the device backup tool against a state folder that tests prepare and inspect. run()
 * logs each command line, waits out the configured run time with progress bars and checks the
 * arguments. Only when the configured exit code is zero does it perform a backup or restore, then
 * prints the canned output. A backup turns devices/<UDID> into a backup folder through
 * BackupFixture, either fresh or as an in-place update. A restore reads a backup back through
 * BackupManifest into restored/<UDID> and from there replaces the device's domain folders, while
 * the set* helpers write the state files run() reads next time.
 */
#include "FakeBackupTool.h"

#include "BackupFixture.h"
#include "core/FileUtils.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/safejoin.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <stdexcept>

namespace {

// Yields an empty array when the file is missing or unreadable, which is how every optional state
// file falls back to its default.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first; throws when the file cannot be opened or fewer bytes than
// given are written.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Joins a backup's domain/path below folder one checked component at a time.
QString joinRelative(QString folder, const QString& relative) {
    // Empty components are skipped, so an empty relative path returns folder unchanged; that is
    // what a domain's own folder record resolves to.
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        folder = safeJoin(folder, part);
    return folder;
}

// Copies a folder's files and folders below dest, which it creates.
void copyTree(const QString& from, const QString& dest) {
    const QDir top(from);
    QDir().mkpath(dest);
    // Hidden entries are included so dot files are copied too; folders come out as entries of
    // their own and are recreated even when empty.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // Each entry's path relative to from is rebuilt below dest, so from/a/b.txt becomes
        // dest/a/b.txt.
        const QString to = QDir(dest).absoluteFilePath(top.relativeFilePath(fi.absoluteFilePath()));
        if (fi.isDir())
            QDir().mkpath(to);
        else
            writeAll(to, readAll(fi.absoluteFilePath()));
    }
}

void printProgress(int percent) {
    // Fifty columns, one per two percent: 37 gives 18 '=' and 32 spaces, and the leading carriage
    // return redraws the same line.
    const int bars = percent / 2;
    std::fprintf(stdout, "\r[%s%s] %3d%%", QByteArray(bars, '=').constData(), QByteArray(50 - bars, ' ').constData(),
                 percent);
    std::fflush(stdout);
}

}  // namespace

FakeBackupTool::FakeBackupTool(const QString& stateFolder) : state_(stateFolder) { state_.mkpath(QStringLiteral(".")); }

QString FakeBackupTool::stateFile(const QString& name) const { return state_.absoluteFilePath(name); }

int FakeBackupTool::run(const QStringList& arguments) {
    // The call is logged before any check, so malformed command lines show up in calls() as well.
    QFile calls(stateFile(QStringLiteral("calls.txt")));
    if (calls.open(QIODevice::Append))
        calls.write(arguments.join(QLatin1Char('\t')).toUtf8() + '\n');
    calls.close();

    const int sleepMs = readAll(stateFile(QStringLiteral("sleep_ms.txt"))).trimmed().toInt();
    const bool bars = !QFileInfo::exists(stateFile(QStringLiteral("no_bars")));
    // Each 50 ms step prints the share done so far, truncated: sleepMs 120 prints 0, 41 and 83
    // percent and sleeps 150 ms in all, so the bar never shows 100. A missing or zero sleep_ms.txt
    // skips the loop.
    for (int done = 0; done < sleepMs; done += 50) {
        if (bars)
            printProgress(done * 100 / sleepMs);
        QThread::msleep(50);
    }
    const int exitCode = readAll(stateFile(QStringLiteral("exit.txt"))).trimmed().toInt();
    try {
        // "backup" wins when both words appear; the UDID is always the second argument and the
        // root the last one, whatever flags sit between.
        const qsizetype op = arguments.indexOf(QStringLiteral("backup")) >= 0 ? arguments.indexOf(QStringLiteral("backup"))
                                                                              : arguments.indexOf(QStringLiteral("restore"));
        // Arguments are checked even when a nonzero exit code is configured; that code then skips
        // the operation but the canned output is still printed.
        if (arguments.size() < 4 || arguments.value(0) != QLatin1String("-u") || op < 0)
            throw std::runtime_error("usage: -u UDID backup ROOT | -u UDID -s UDID restore [flags] ROOT");
        if (exitCode == 0) {
            if (arguments.value(op) == QLatin1String("backup"))
                backup(arguments.value(1), arguments.last());
            else
                restore(arguments.value(1), arguments.last());
        }
    } catch (const std::exception& e) {
        // Any failure in checking or in the operation ends the run with 1 and without the canned
        // stdout and stderr.
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    std::fputs(readAll(stateFile(QStringLiteral("stdout.txt"))).constData(), stdout);
    std::fputs(readAll(stateFile(QStringLiteral("stderr.txt"))).constData(), stderr);
    return exitCode;
}

void FakeBackupTool::backup(const QString& udid, const QString& root) {
    if (!QFileInfo(root).isDir())
        throw std::runtime_error("backup directory does not exist");
    const QDir device(state_.absoluteFilePath(QStringLiteral("devices/") + safeFileName(udid)));
    BackupFixture fx;
    fx.device.udid = udid;
    QSettings info(device.absoluteFilePath(QStringLiteral("device.ini")), QSettings::IniFormat);
    fx.device.name = info.value(QStringLiteral("name"), fx.device.name).toString();
    fx.device.productType = info.value(QStringLiteral("productType"), fx.device.productType).toString();
    fx.device.productVersion = info.value(QStringLiteral("productVersion"), fx.device.productVersion).toString();
    fx.device.serial = info.value(QStringLiteral("serial"), fx.device.serial).toString();
    // The password is used untrimmed; restore reads the same file the same way, so a trailing
    // newline is part of both.
    const QByteArray password = readAll(device.absoluteFilePath(QStringLiteral("password.txt")));
    if (!password.isEmpty())
        fx.setPassword(QString::fromUtf8(password));

    // Every subfolder of the device folder is a domain, in name order; device.ini and password.txt
    // are files and so are never backed up.
    const QStringList domains = device.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& domain : domains) {
        const QDir top(device.absoluteFilePath(domain));
        QStringList entries;
        QDirIterator it(top.absolutePath(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << top.relativeFilePath(it.next());
        // Sorting puts a folder before the paths below it, since "a" sorts before "a/b", so
        // records are added parent first.
        entries.sort();
        // The domain's own folder comes first, as in a device's backup: the
        // folders of an app's container hang below it.
        fx.addFolder(domain, QString());
        for (const QString& rel : std::as_const(entries)) {
            const QFileInfo fi(top.absoluteFilePath(rel));
            if (fi.isDir())
                fx.addFolder(domain, rel);
            else
                fx.addFile(domain, rel, readAll(fi.absoluteFilePath()), quint32(fi.lastModified().toSecsSinceEpoch()));
        }
    }
    const QString target = QDir(root).absoluteFilePath(safeFileName(udid));
    // The real tool only brings an existing backup up to date.
    const bool incremental = QFileInfo::exists(target + QStringLiteral("/Status.plist"));
    QFile log(stateFile(QStringLiteral("backups.txt")));
    if (log.open(QIODevice::Append))
        log.write((udid + (incremental ? QStringLiteral(" incremental\n") : QStringLiteral(" full\n"))).toUtf8());
    log.close();
    if (!incremental) {
        // A target without Status.plist is discarded whole, stray files included, before the fresh
        // backup is written.
        removeDirRecursively(target);
        fx.write(target);
        return;
    }
    // Like the real tool, an update writes only the files that changed, in
    // place, removes the device's files that are gone, and leaves every other
    // name in the folder alone. What changed it learns from the backup's
    // index: a file recorded there with the device file's size and hash is
    // not written again, whatever its name holds now.
    QTemporaryDir fresh;
    if (!fresh.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    // The complete backup is written aside first; its index and files are what the target is
    // brought up to.
    fx.write(fresh.path());
    const QString index = QStringLiteral("Manifest.mbdb");
    MbdbIndex recorded;
    // A missing or unreadable old index leaves recorded empty, so no name counts as unchanged and
    // every file is compared by its bytes.
    try {
        recorded = readMbdb(QDir(target).absoluteFilePath(index));
    } catch (const std::exception&) {
    }
    const MbdbIndex now = readMbdb(QDir(fresh.path()).absoluteFilePath(index));
    const auto unchanged = [&](const QString& name) {
        const auto was = recorded.constFind(name), is = now.constFind(name);
        // A name counts as unchanged only when it is in both indexes with a nonempty hash and
        // equal size and hash.
        return was != recorded.cend() && is != now.cend() && !is->dataHash.bytes.isEmpty() &&
               was->size == is->size && was->dataHash.bytes == is->dataHash.bytes;
    };
    const QStringList written = QDir(fresh.path()).entryList(QDir::Files);
    for (const QString& name : written) {
        const QByteArray bytes = readAll(QDir(fresh.path()).absoluteFilePath(name));
        const QString path = QDir(target).absoluteFilePath(name);
        // Written when missing from the target, or when the index shows a change and the bytes on
        // disk differ; a file the index calls unchanged is left as it is even if its bytes differ.
        if (!QFileInfo(path).isFile() || (!unchanged(name) && readAll(path) != bytes))
            writeAll(path, bytes);
    }
    // Only names of 40 lowercase hex characters count as the device's files; anything else in the
    // folder is never removed.
    static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{40}$"));
    for (const QString& name : QDir(target).entryList(QDir::Files))
        if (hashed.match(name).hasMatch() && !written.contains(name))
            QFile::remove(QDir(target).absoluteFilePath(name));
}

void FakeBackupTool::restore(const QString& udid, const QString& root) {
    BackupManifest manifest(QDir(root).absoluteFilePath(safeFileName(udid)));
    manifest.readManifestPlist();
    if (manifest.info().IsEncrypted) {
        const QDir device(state_.absoluteFilePath(QStringLiteral("devices/") + safeFileName(udid)));
        // Any unlock result other than Unlocked fails the restore.
        if (manifest.unlock(QString::fromUtf8(readAll(device.absoluteFilePath(QStringLiteral("password.txt"))))) !=
            KeyBagUnlock::Unlocked)
            throw std::runtime_error("wrong backup password");
    }
    manifest.load();
    const QString target = restoredFolder(udid).absolutePath();
    // The previous restore's result is cleared so restored/<UDID> holds only this backup.
    removeDirRecursively(target);
    // Breadth-first: a node's children are queued when it is taken, so a parent is always handled
    // before its children and folders exist before the files below them.
    QList<const BackupTreeNode*> pending{manifest.root()};
    while (!pending.isEmpty()) {
        const BackupTreeNode* node = pending.takeFirst();
        for (const BackupTreeNode* child : node->children)
            pending.append(child);
        // The tree root and nodes without a domain stand for no file and are only walked through.
        if (node == manifest.root() || !node->record.domain.isPresent())
            continue;
        // The domain and each path component go through safeJoin, so dest stays below
        // target/<domain>.
        const QString dest = joinRelative(safeJoin(target, node->record.domain.toString()), node->record.path.toString());
        if (node->record.isFolder()) {
            QDir().mkpath(dest);
            continue;
        }
        QDir().mkpath(QFileInfo(dest).path());
        manifest.extractFile(node, dest);
    }
    // The device now holds what the backup held: its domain folders are
    // replaced whole, its description and password stay. A simulated device
    // restarts when it reads the restart line, as a real one does after a
    // restore.
    const QDir device = deviceFolder(udid);
    // Only subfolders are replaced; device.ini and password.txt are files and survive the restore.
    for (const QString& domain : device.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        removeDirRecursively(device.absoluteFilePath(domain));
    for (const QString& domain : QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copyTree(QDir(target).absoluteFilePath(domain), device.absoluteFilePath(domain));
    QFile restarts(stateFile(QStringLiteral("restarts.txt")));
    // One line per restore; SimIPhone counts these lines to restart the device.
    if (restarts.open(QIODevice::Append))
        restarts.write(udid.toUtf8() + '\n');
}

void FakeBackupTool::setDeviceFile(const QString& udid, const QString& domain, const QString& path,
                                   const QByteArray& bytes) {
    writeAll(state_.absoluteFilePath(QStringLiteral("devices/%1/%2/%3").arg(udid, domain, path)), bytes);
}

void FakeBackupTool::setDeviceInfo(const QString& udid, const QString& key, const QString& value) {
    QSettings info(state_.absoluteFilePath(QStringLiteral("devices/%1/device.ini").arg(udid)), QSettings::IniFormat);
    info.setValue(key, value);
}

void FakeBackupTool::setOutput(const QByteArray& out, const QByteArray& err, int exitCode, int sleepMs, bool bars) {
    // The no_bars marker is an empty file whose mere presence run() checks.
    if (bars)
        QFile::remove(stateFile(QStringLiteral("no_bars")));
    else
        writeAll(stateFile(QStringLiteral("no_bars")), {});
    writeAll(stateFile(QStringLiteral("stdout.txt")), out);
    writeAll(stateFile(QStringLiteral("stderr.txt")), err);
    writeAll(stateFile(QStringLiteral("exit.txt")), QByteArray::number(exitCode));
    writeAll(stateFile(QStringLiteral("sleep_ms.txt")), QByteArray::number(sleepMs));
}

void FakeBackupTool::setIgnoreTerm(bool ignore) {
    if (ignore)
        writeAll(stateFile(QStringLiteral("ignore_sigterm")), QByteArray());
    else
        QFile::remove(stateFile(QStringLiteral("ignore_sigterm")));
}

QList<QStringList> FakeBackupTool::calls() const {
    QList<QStringList> out;
    // Empty lines, including the one after the final newline, are skipped; each line is split back
    // into its tab-separated arguments.
    for (const QByteArray& line : readAll(stateFile(QStringLiteral("calls.txt"))).split('\n'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line).split(QLatin1Char('\t'));
    return out;
}

QStringList FakeBackupTool::backups() const {
    return QString::fromUtf8(readAll(stateFile(QStringLiteral("backups.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QDir FakeBackupTool::restoredFolder(const QString& udid) const {
    return QDir(state_.absoluteFilePath(QStringLiteral("restored/") + safeFileName(udid)));
}

QDir FakeBackupTool::deviceFolder(const QString& udid) const {
    return QDir(state_.absoluteFilePath(QStringLiteral("devices/") + safeFileName(udid)));
}
