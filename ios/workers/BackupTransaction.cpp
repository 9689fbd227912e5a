/*
 * Implements the staged replace of backup files: stage* reserve a fresh temporary name beside the
 * target and record it in staged_, commit renames each existing target aside and each temporary in
 * while logging every move in done_, and undo walks done_ backwards before rollback deletes the
 * temporaries left. The destructor calls rollback, which commit disarms through committed_. A
 * process-wide fault hook is called before each change to the folder.
 */
#include "BackupTransaction.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// A function-local static, so one hook is shared by every transaction and thread and is built on
// first use.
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
    // Skips names that exist and dangling symlinks, which QFileInfo::exists reports as absent;
    // with base and base.1 taken the result is base.2.
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + QLatin1Char('.') + QString::number(n);
    return path;
}

QString secondsNow() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

}  // namespace

QString previousVersionPath(const QString& path) { return freePath(path + QLatin1Char('-') + secondsNow()); }

BackupTransaction::BackupTransaction(const QDir& folder) : folder_(folder) {}

BackupTransaction::~BackupTransaction() { rollback(); }

void BackupTransaction::setFaultHook(std::function<void(const QString&)> hook) { faultHook() = std::move(hook); }

MbdbIndex BackupTransaction::readManifest() const {
    const QString path = folder_.absoluteFilePath(QString::fromLatin1(kManifestName));
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("can not find %1.").arg(path));
    return readMbdb(path);
}

QString BackupTransaction::temporaryName(const QString& name) const {
    // The counter goes after the suffix: name "a" gives folder/a<seconds>.tmp, then
    // folder/a<seconds>.tmp.1 when that is taken.
    return freePath(folder_.absoluteFilePath(name) + secondsNow() + QStringLiteral(".tmp"));
}

QString BackupTransaction::stageFile(const QString& name) {
    // Dropping an earlier staging of name keeps one entry per name, which contentPath and isStaged
    // rely on.
    for (qsizetype i = 0; i < staged_.size(); ++i)
        if (staged_[i].name == name) {
            QFile::remove(staged_[i].temporary);
            staged_.removeAt(i);
            break;
        }
    const QString temporary = temporaryName(name);
    step(QStringLiteral("stage ") + name);
    QFile file(temporary);
    // NewOnly refuses an existing file, so a name created since freePath checked is not reused; on
    // failure nothing is added to staged_.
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
        // Drops the entry stageFile appended, whose file was removed above.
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
    // stable_partition keeps the other files in their staging order.
    std::stable_partition(order.begin(), order.end(),
                          [](const Staged& s) { return s.name != QLatin1String(kManifestName); });
    try {
        for (const Staged& s : std::as_const(order)) {
            const QString target = folder_.absoluteFilePath(s.name);
            Done done{target, QString(), false};
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                const QString previous = previousVersionPath(target);
                step(QStringLiteral("keep ") + s.name);
                if (!QFile::rename(target, previous))
                    fail(QStringLiteral("can not overwrite %1.").arg(target));
                done.previous = previous;
            }
            // Recorded before the replacing rename, so a failure there still lets undo move
            // previous back.
            done_.append(done);
            step(QStringLiteral("replace ") + s.name);
            if (!QFile::rename(s.temporary, target))
                fail(QStringLiteral("can not overwrite %1.").arg(target));
            done_.last().replaced = true;
        }
    } catch (...) {
        undo();
        throw;
    }
    staged_.clear();
    done_.clear();
    // committed_ makes the destructor's rollback do nothing, since the temporaries are now the
    // real files.
    committed_ = true;
}

void BackupTransaction::undo() {
    // Reverse order restores the latest move first; a failed restore is only logged so the rest
    // are still tried.
    for (qsizetype i = done_.size() - 1; i >= 0; --i) {
        const Done& d = done_[i];
        if (d.replaced)
            QFile::remove(d.target);
        if (!d.previous.isEmpty() && !QFile::rename(d.previous, d.target))
            qWarning("backup: cannot put %s back", qUtf8Printable(d.target));
    }
    done_.clear();
    // Deletes the temporaries not yet renamed in; those already moved no longer exist at their
    // temporary paths.
    rollback();
}

void BackupTransaction::rollback() {
    if (committed_)
        return;
    // With the companions SQLite may leave beside a staged database.
    for (const Staged& s : std::as_const(staged_))
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(s.temporary + QLatin1String(suffix));
    staged_.clear();
}
