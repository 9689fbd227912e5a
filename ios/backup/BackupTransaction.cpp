#include "BackupTransaction.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const QString kJournalName = QStringLiteral("Manifest.mbdb.journal");
const QString kLockName = QStringLiteral("Manifest.mbdb.lock");
const QByteArray kJournalHeader = "backup commit 1";
// The names a transaction may replace: the hashed names of the backup's
// files and its index.
const QString kTargetPattern = QStringLiteral("(?:[0-9a-f]{40}|Manifest\\.mbdb)");
const QString kStagedSuffix = QStringLiteral("\\d+\\.tmp(?:\\.\\d+)?");
const QString kKeptSuffix = QStringLiteral("-\\d+(?:\\.\\d+)?");

std::function<void(const QString&)>& faultHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

void step(const QString& what) {
    if (faultHook())
        faultHook()(what);
}

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

QString freePath(const QString& base) {
    QString path = base;
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + QLatin1Char('.') + QString::number(n);
    return path;
}

QString secondsNow() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

bool exactMatch(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

bool isTarget(const QString& name) { return exactMatch(kTargetPattern, name); }

bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// Writes the file's or folder's data through to the disk.
void sync(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        fail(QStringLiteral("can not overwrite %1.").arg(path));
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Renames over an existing target in one step, so that its name is never missing.
void replace(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("can not overwrite %1.").arg(to));
}

void removeWithCompanions(const QString& path) {
    // SQLite may leave these beside a staged database.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// One file of a commit, by names inside the folder. kept is empty when the
// target did not exist.
struct JournalEntry {
    QString target;
    QString staged;
    QString kept;
};

void writeJournal(const QDir& folder, const QList<JournalEntry>& entries) {
    QByteArray text = kJournalHeader + '\n';
    for (const JournalEntry& e : entries)
        text += (e.target + QLatin1Char('\t') + e.staged + QLatin1Char('\t') + e.kept + QLatin1Char('\n')).toUtf8();
    const QString path = folder.absoluteFilePath(kJournalName);
    QSaveFile file(path);  // synced and renamed into place whole
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        fail(QStringLiteral("can not overwrite %1.").arg(path));
    sync(folder.absolutePath());
}

QList<JournalEntry> readJournal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("can not read %1.").arg(path));
    const QList<QByteArray> lines = file.read(1 << 20).split('\n');
    if (lines.isEmpty() || lines.first() != kJournalHeader)
        fail(QStringLiteral("the backup journal %1 is damaged.").arg(path));
    QList<JournalEntry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(lines[i]).split(QLatin1Char('\t'));
        // Only names this class makes: a journal must not move other files.
        if (fields.size() != 3 || !isTarget(fields[0]) ||
            !exactMatch(QRegularExpression::escape(fields[0]) + kStagedSuffix, fields[1]) ||
            (!fields[2].isEmpty() && !exactMatch(QRegularExpression::escape(fields[0]) + kKeptSuffix, fields[2])))
            fail(QStringLiteral("the backup journal %1 is damaged.").arg(path));
        entries.append({fields[0], fields[1], fields[2]});
    }
    return entries;
}

// Puts every target back as it was before the commit of entries, whatever
// step it reached (also a rollback that was itself interrupted), then
// removes the journal.
void undo(const QDir& folder, const QList<JournalEntry>& entries) {
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const JournalEntry& e = entries[i];
        const QString target = folder.absoluteFilePath(e.target);
        const QString staged = folder.absoluteFilePath(e.staged);
        if (!e.kept.isEmpty()) {
            // The kept link is made before the staged file moves: without it
            // the target was not touched.
            const QString kept = folder.absoluteFilePath(e.kept);
            if (present(kept)) {
                if (sameFile(kept, target)) {
                    if (!QFile::remove(kept))
                        fail(QStringLiteral("can not overwrite %1.").arg(kept));
                } else {
                    replace(kept, target);
                }
            }
        } else if (!present(staged) && present(target) && !QFile::remove(target)) {
            fail(QStringLiteral("can not overwrite %1.").arg(target));
        }
        removeWithCompanions(staged);
    }
    sync(folder.absolutePath());
    const QString journal = folder.absoluteFilePath(kJournalName);
    if (present(journal) && !QFile::remove(journal))
        fail(QStringLiteral("can not overwrite %1.").arg(journal));
    sync(folder.absolutePath());
}

// Leftovers of runs that ended before their journal was written: staged
// files and a journal that was still being written.
void sweep(const QDir& folder) {
    static const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        kTargetPattern + kStagedSuffix + QStringLiteral("(?:-journal|-wal|-shm)?|") +
        QRegularExpression::escape(kJournalName) + QStringLiteral("\\.\\w+")));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (leftover.match(name).hasMatch())
            QFile::remove(folder.absoluteFilePath(name));
}

// Traces of a run: its staged files, its journal, its lock.
bool needsRecovery(const QDir& folder) {
    static const QRegularExpression mark(QRegularExpression::anchoredPattern(
        kTargetPattern + kStagedSuffix + QStringLiteral(".*|") + QRegularExpression::escape(kJournalName) +
        QStringLiteral(".*|") + QRegularExpression::escape(kLockName)));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.cbegin(), names.cend(), [](const QString& n) { return mark.match(n).hasMatch(); });
}

// With the folder locked.
void recoverLocked(const QDir& folder) {
    const QString journal = folder.absoluteFilePath(kJournalName);
    if (present(journal))
        undo(folder, readJournal(journal));
    sweep(folder);
}

std::unique_ptr<QLockFile> lockFolder(const QDir& folder) {
    auto lock = std::make_unique<QLockFile>(folder.absoluteFilePath(kLockName));
    // Only a live holder counts: the lock of a killed run is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

}  // namespace

QString previousVersionPath(const QString& path) { return freePath(path + QLatin1Char('-') + secondsNow()); }

BackupTransaction::BackupTransaction(const QDir& folder) : folder_(folder), lock_(lockFolder(folder)) {
    if (!lock_)
        fail(QStringLiteral("can not overwrite %1.").arg(folder_.absoluteFilePath(kLockName)));
    recoverLocked(folder_);
}

BackupTransaction::~BackupTransaction() { rollback(); }

void BackupTransaction::recover(const QDir& folder) {
    if (!needsRecovery(folder))
        return;
    // Not locked: a live run is changing the folder, or it is read-only.
    if (const std::unique_ptr<QLockFile> lock = lockFolder(folder))
        recoverLocked(folder);
}

void BackupTransaction::setFaultHook(std::function<void(const QString&)> hook) { faultHook() = std::move(hook); }

MbdbIndex BackupTransaction::readManifest() const {
    const QString path = folder_.absoluteFilePath(QString::fromLatin1(kManifestName));
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("can not find %1.").arg(path));
    return readMbdb(path);
}

QString BackupTransaction::temporaryName(const QString& name) const {
    return freePath(folder_.absoluteFilePath(name) + secondsNow() + QStringLiteral(".tmp"));
}

QString BackupTransaction::stageFile(const QString& name) {
    if (!isTarget(name))
        fail(QStringLiteral("can not overwrite %1.").arg(folder_.absoluteFilePath(name)));
    for (qsizetype i = 0; i < staged_.size(); ++i)
        if (staged_[i].name == name) {
            QFile::remove(staged_[i].temporary);
            staged_.removeAt(i);
            break;
        }
    const QString temporary = temporaryName(name);
    step(QStringLiteral("stage ") + name);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("can not overwrite %1.").arg(folder_.absoluteFilePath(name)));
    file.close();
    staged_.append({name, temporary});
    return temporary;
}

QString BackupTransaction::stageCopy(const QString& name, const QString& source) {
    const QString temporary = stageFile(name);
    // QFile::copy refuses an existing target: the empty file only reserved the name.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary)) {
        staged_.removeLast();
        fail(QStringLiteral("can not overwrite %1.").arg(folder_.absoluteFilePath(name)));
    }
    return temporary;
}

void BackupTransaction::stageManifest(const MbdbIndex& records) {
    const QString temporary = stageFile(QString::fromLatin1(kManifestName));
    writeMbdb(records.values(), temporary);
}

QString BackupTransaction::contentPath(const QString& name) const {
    for (const Staged& s : staged_)
        if (s.name == name)
            return s.temporary;
    return folder_.absoluteFilePath(name);
}

bool BackupTransaction::isStaged(const QString& name) const {
    for (const Staged& s : staged_)
        if (s.name == name)
            return true;
    return false;
}

void BackupTransaction::commit() {
    // The index last: until it is in place the backup names only what it had.
    QList<Staged> order = staged_;
    std::stable_partition(order.begin(), order.end(),
                          [](const Staged& s) { return s.name != QLatin1String(kManifestName); });
    QList<JournalEntry> entries;
    for (const Staged& s : std::as_const(order)) {
        const QString target = folder_.absoluteFilePath(s.name);
        const QString kept = present(target) ? QFileInfo(previousVersionPath(target)).fileName() : QString();
        entries.append({s.name, QFileInfo(s.temporary).fileName(), kept});
    }
    bool journaled = false;
    try {
        // The new contents are on the disk before any name leads to them.
        for (const Staged& s : std::as_const(order))
            sync(s.temporary);
        step(QStringLiteral("journal"));
        journaled = true;  // a journal half written is no harm to undo()
        writeJournal(folder_, entries);
        for (const JournalEntry& e : std::as_const(entries)) {
            const QString target = folder_.absoluteFilePath(e.target);
            if (!e.kept.isEmpty()) {
                step(QStringLiteral("keep ") + e.target);
                if (::link(QFile::encodeName(target).constData(),
                           QFile::encodeName(folder_.absoluteFilePath(e.kept)).constData()) != 0)
                    fail(QStringLiteral("can not overwrite %1.").arg(target));
            }
            step(QStringLiteral("replace ") + e.target);
            replace(folder_.absoluteFilePath(e.staged), target);
        }
        sync(folder_.absolutePath());
        step(QStringLiteral("finish"));
        const QString journal = folder_.absoluteFilePath(kJournalName);
        if (!QFile::remove(journal))
            fail(QStringLiteral("can not overwrite %1.").arg(journal));
        sync(folder_.absolutePath());
    } catch (...) {
        try {
            if (journaled)
                undo(folder_, entries);
        } catch (const std::exception& e) {
            // The journal stays; the next opening of the folder tries again.
            qWarning("backup: cannot put %s back: %s", qUtf8Printable(folder_.absolutePath()), e.what());
        }
        rollback();
        throw;
    }
    staged_.clear();
    committed_ = true;
}

void BackupTransaction::rollback() {
    if (committed_)
        return;
    for (const Staged& s : std::as_const(staged_))
        removeWithCompanions(s.temporary);
    staged_.clear();
}
