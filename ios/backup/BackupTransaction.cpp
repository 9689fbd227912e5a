#include "BackupTransaction.h"

#include "BackupFolderLock.h"
#include "backupfile.h"
#include "platform/FileWriteBack.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const QString kJournalName = QStringLiteral("Manifest.mbdb.journal");
// The journal is written whole under this name, then renamed to its own.
const QString kJournalTemporaryName = QStringLiteral("Manifest.mbdb.journal.tmp");
// The first format named files only; the second adds how replaced files are
// kept and the stamps of the files before and after; the third adds the
// SHA-1 of each file put in place, on a volume without hard links only.
const QByteArray kJournalHeaderV1 = "backup commit 1";
const QByteArray kJournalHeaderV2 = "backup commit 2";
const QByteArray kJournalHeader = "backup commit 3";
const QByteArray kKeptByLink = "link";
const QByteArray kKeptByMove = "move";
// The names a transaction may replace: the hashed names of the backup's
// files and its index.
const QString kTargetPattern = QStringLiteral("(?:[0-9a-f]{40}|Manifest\\.mbdb)");
const QString kStagedSuffix = QStringLiteral("\\d+\\.tmp(?:\\.\\d+)?");
const QString kKeptSuffix = QStringLiteral("-\\d+(?:\\.\\d+)?");
// The name that tries whether the folder's volume makes hard links.
const QString kLinkProbeSuffix = QStringLiteral("-link");
// QSaveFile (the staged index) writes aside under its file's name + "." +
// six letters where the volume has no unnamed files, and renames that over
// the name at its commit.
const QString kSaveFileSuffix = QStringLiteral("\\.[A-Za-z]{6}");
const QString kManifest = QString::fromLatin1(BackupTransaction::kManifestName);

std::function<void(const QString&)>& faultHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

bool& hardLinksRefused() {
    static bool refused = false;
    return refused;
}

void step(const QString& what) {
    if (faultHook())
        faultHook()(what);
}

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

// What stops an undo before it changes anything: the journal and every kept
// copy stay, and the next opening tries again.
[[noreturn]] void refuseUndo(const QString& path, backupfile::Entry entry) {
    using backupfile::Entry;
    const QString what = entry == Entry::Folder ? QCoreApplication::translate("BackupTransaction", "a folder")
                         : entry == Entry::Link
                             ? QCoreApplication::translate("BackupTransaction", "a link")
                             : QCoreApplication::translate("BackupTransaction", "a pipe or a device");
    fail(QCoreApplication::translate("BackupTransaction",
                                     "An unfinished change of this backup waits to be undone, but %1 is %2, not a "
                                     "file. Move it out of the backup folder and try again; the change will then be "
                                     "undone.")
             .arg(path, what));
}

// error names the file.
[[noreturn]] void refuseUndoUnread(const QString& error) {
    fail(QCoreApplication::translate("BackupTransaction",
                                     "An unfinished change of this backup waits to be undone, but a file of it cannot "
                                     "be read: %1. Let this program read it and try again; the change will then be "
                                     "undone.")
             .arg(error));
}

// What a user must know of a file an undo left under a name of its own:
// text, with the name the change replaced, the folder and the name the file
// is kept under.
QString keptNote(const QString& text, const QDir& folder, const QString& target, const QString& kept) {
    return text.arg(folder.absoluteFilePath(target), folder.absolutePath(), kept);
}

// Refuses the undo when a name it acts on holds what is not a file.
void undoOnlyFilesAt(const QString& path) {
    const backupfile::Entry entry = backupfile::entryAt(path);
    if (entry != backupfile::Entry::None && entry != backupfile::Entry::File)
        refuseUndo(path, entry);
}

[[noreturn]] void refuseJournal(const QString& path) {
    fail(QStringLiteral("%1 is not a journal of this program. Move it out of the backup folder and try again; the "
                        "backup itself is untouched.")
             .arg(path));
}

QString freePath(const QString& base, const QSet<QString>& taken = {}) {
    QString path = base;
    for (int n = 1; taken.contains(path) || QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + QLatin1Char('.') + QString::number(n);
    return path;
}

std::function<qint64()>& secondsClock() {
    static std::function<qint64()> seconds;
    return seconds;
}

QString secondsNow() { return QString::number(secondsClock() ? secondsClock()() : QDateTime::currentSecsSinceEpoch()); }

bool exactMatch(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

bool isTarget(const QString& name) { return exactMatch(kTargetPattern, name); }

bool present(const QString& path) { return backupfile::stampOf(path).has_value(); }

void sync(const QString& path) {
    if (!syncToDisk(path))
        fail(QStringLiteral("can not overwrite %1.").arg(path));
}

// Renames over an existing target in one step, so that its name is never missing.
void replace(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("can not overwrite %1.").arg(to));
}

void remove(const QString& path) {
    if (present(path) && !QFile::remove(path))
        fail(QStringLiteral("can not overwrite %1.").arg(path));
}

void removeWithCompanions(const QString& path) {
    // SQLite may leave these beside a staged database.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Whether the folder's volume makes hard links (FAT and exFAT do not),
// tried on a file of the folder.
bool makesHardLinks(const QString& file) {
    step(QStringLiteral("links"));
    const QString probe = file + kLinkProbeSuffix;
    QFile::remove(probe);
    if (hardLinksRefused() || ::link(QFile::encodeName(file).constData(), QFile::encodeName(probe).constData()) != 0)
        return false;
    QFile::remove(probe);
    return true;
}

QByteArray stampText(const std::optional<backupfile::Stamp>& s) {
    if (!s)
        return {};
    return QByteArray::number(s->device) + ':' + QByteArray::number(s->inode) + ':' + QByteArray::number(s->size) +
           ':' + QByteArray::number(s->mtimeNs);
}

bool parseStamp(const QByteArray& text, std::optional<backupfile::Stamp>& out) {
    out.reset();
    if (text.isEmpty())
        return true;
    const QList<QByteArray> f = text.split(':');
    bool ok[4] = {};
    if (f.size() != 4)
        return false;
    out = backupfile::Stamp{f[0].toULongLong(&ok[0]), f[1].toULongLong(&ok[1]), f[2].toULongLong(&ok[2]),
                            f[3].toLongLong(&ok[3])};
    return ok[0] && ok[1] && ok[2] && ok[3];
}

// One file of a commit, by names inside the folder, with the stamps of the
// file it replaced (none when the target did not exist; kept is then empty)
// and of the file it put in place, and on a volume without hard links the
// hex SHA-1 of the latter. A journal of the first format has no stamps, one
// of the second no SHA-1.
struct JournalEntry {
    QString target;
    QString staged;
    QString kept;
    std::optional<backupfile::Stamp> before, after;
    QByteArray afterSha1;
};

struct Journal {
    // Replaced files are kept by a hard link, else (a volume without links)
    // by moving them to their kept name.
    bool keptByLink = true;
    bool hasStamps = true;
    QList<JournalEntry> entries;
};

void writeJournal(const QDir& folder, const Journal& journal) {
    QByteArray text = kJournalHeader + '\t' + (journal.keptByLink ? kKeptByLink : kKeptByMove) + '\n';
    for (const JournalEntry& e : journal.entries)
        text += (e.target + QLatin1Char('\t') + e.staged + QLatin1Char('\t') + e.kept).toUtf8() + '\t' +
                stampText(e.before) + '\t' + stampText(e.after) + '\t' + e.afterSha1 + '\n';
    // Written whole and synced under a name of its own, then renamed into place.
    const QString temporary = folder.absoluteFilePath(kJournalTemporaryName);
    remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush())
        fail(QStringLiteral("can not overwrite %1.").arg(temporary));
    file.close();
    sync(temporary);
    replace(temporary, folder.absoluteFilePath(kJournalName));
    sync(folder.absolutePath());
}

Journal readJournal(const QString& path) {
    QFile file;
    try {
        backupfile::openRegular(file, path);
    } catch (const std::exception& e) {
        // A file there that cannot be read may well be this program's journal.
        if (backupfile::entryAt(path) == backupfile::Entry::File)
            refuseUndoUnread(QString::fromUtf8(e.what()));
        refuseJournal(path);
    }
    const QList<QByteArray> lines = file.read(1 << 20).split('\n');
    const QList<QByteArray> header = lines.first().split('\t');
    const int format = lines.first() == kJournalHeaderV1 ? 1
                       : header.first() == kJournalHeaderV2 ? 2
                       : header.first() == kJournalHeader   ? 3
                                                            : 0;
    if (format == 0 || (format > 1 && (header.size() != 2 || (header[1] != kKeptByLink && header[1] != kKeptByMove))))
        refuseJournal(path);
    Journal journal;
    journal.hasStamps = format > 1;
    journal.keptByLink = format == 1 || header[1] == kKeptByLink;
    static const QRegularExpression sha1Hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{40}")));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> raw = lines[i].split('\t');
        JournalEntry e;
        if (raw.size() != (format == 1 ? 3 : format == 2 ? 5 : 6) ||
            (journal.hasStamps && (!parseStamp(raw[3], e.before) || !parseStamp(raw[4], e.after) || !e.after)))
            refuseJournal(path);
        if (format == 3) {
            e.afterSha1 = raw[5];
            const bool wellFormed = journal.keptByLink ? e.afterSha1.isEmpty()
                                                       : sha1Hex.match(QString::fromLatin1(e.afterSha1)).hasMatch();
            if (!wellFormed)
                refuseJournal(path);
        }
        e.target = QString::fromUtf8(raw[0]);
        e.staged = QString::fromUtf8(raw[1]);
        e.kept = QString::fromUtf8(raw[2]);
        // Only names this class makes: a journal must not move other files.
        if (!isTarget(e.target) || !exactMatch(QRegularExpression::escape(e.target) + kStagedSuffix, e.staged) ||
            (!e.kept.isEmpty() && !exactMatch(QRegularExpression::escape(e.target) + kKeptSuffix, e.kept)))
            refuseJournal(path);
        journal.entries.append(e);
    }
    return journal;
}

// Whether path is a regular file with that content (hex SHA-1). A file that
// cannot be read throws: the journal stays for the next opening.
bool holds(const QString& path, const QByteArray& sha1Hex) {
    if (backupfile::entryAt(path) != backupfile::Entry::File)
        return false;
    try {
        return sha1OfFile(path).toHex() == sha1Hex;
    } catch (const std::exception& e) {
        refuseUndoUnread(QString::fromUtf8(e.what()));
    }
}

// Whether path, a regular file, holds a backup index. A file that cannot be
// read throws: the journal stays for the next opening.
bool readsAsIndex(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readMbdbBytes(path);
    } catch (const std::exception& e) {
        refuseUndoUnread(QString::fromUtf8(e.what()));
    }
    try {
        parseMbdb(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether a and b are one file under two names, as a kept name made by a
// hard link is until the new file takes the other name.
bool sameFile(const QString& a, const QString& b) {
    const std::optional<backupfile::Stamp> x = backupfile::stampOf(a), y = backupfile::stampOf(b);
    return x && y && x->device == y->device && x->inode == y->inode;
}

// Keeps target, a file another program left under a name of the backup, as
// previousVersionPath(target) before the backup's own file takes the name;
// returns that path. The name is none of taken (the names the journal
// holds): a kept name there is the journal's own, which a later opening
// would put back. The name is never missing: with hard links the kept
// name is a second link, else a copy, so that a kill in between leaves the
// other's file in place for the next undo, which keeps it anew (what a kill
// left under the first kept name is the same file).
QString keepAside(const QString& target, bool byLink, const QSet<QString>& taken) {
    const QString aside = previousVersionPath(target, taken);
    step(QStringLiteral("keep aside ") + QFileInfo(target).fileName());
    if (byLink ? ::link(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) != 0
               : !backupfile::copyFile(target, aside))
        fail(QStringLiteral("can not overwrite %1.").arg(aside));
    if (!byLink)
        sync(aside);
    sync(QFileInfo(target).absolutePath());
    return aside;
}

// Keeps the file under e's target under its kept name, by a hard link or by
// moving it there, and syncs the folder: the kept name reaches the disk
// before the new file takes the other name, as the other order could lose
// the old file in a crash.
void keep(const QDir& folder, const JournalEntry& e, bool byLink) {
    const QByteArray from = QFile::encodeName(folder.absoluteFilePath(e.target)),
                     to = QFile::encodeName(folder.absoluteFilePath(e.kept));
    if ((byLink ? ::link(from.constData(), to.constData()) : ::rename(from.constData(), to.constData())) != 0)
        fail(QStringLiteral("can not overwrite %1.").arg(folder.absoluteFilePath(e.target)));
    sync(folder.absolutePath());
}

// What lies under a target's name, judged by the journal's stamps.
enum class Version { Missing, Before, After, Foreign };

Version versionOf(const QDir& folder, const Journal& journal, const JournalEntry& e) {
    const std::optional<backupfile::Stamp> now = backupfile::stampOf(folder.absoluteFilePath(e.target));
    if (!now)
        return Version::Missing;
    // A journal of the first format: the staged file is still there exactly
    // when it was not moved in.
    if (!journal.hasStamps)
        return present(folder.absoluteFilePath(e.staged)) ? Version::Before : Version::After;
    // A volume without hard links (FAT, exFAT) numbers its files anew at
    // each mount: there size and time say which file it is. Its times come in
    // steps of up to 2 s, so another program's file of the same size may
    // share them: the commit's own new file must also have its content.
    const auto is = [&](const std::optional<backupfile::Stamp>& s) {
        return s && s->size == now->size && s->mtimeNs == now->mtimeNs &&
               (!journal.keptByLink || (s->device == now->device && s->inode == now->inode));
    };
    if (is(e.after) && (e.afterSha1.isEmpty() || holds(folder.absoluteFilePath(e.target), e.afterSha1)))
        return Version::After;
    if (is(e.before))
        return Version::Before;
    return Version::Foreign;
}

// What an undo finds of one journaled file, decided once: on a volume
// without hard links it reads the whole file.
struct Found {
    Version version;
    // The kept name holds the replaced file under a name of its own, not as
    // a second link to what lies under the target.
    bool keptApart;
};

Found find(const QDir& folder, const Journal& journal, const JournalEntry& e) {
    Version version = versionOf(folder, journal, e);
    const QString target = folder.absoluteFilePath(e.target);
    const QString kept = e.kept.isEmpty() ? QString() : folder.absoluteFilePath(e.kept);
    const bool apart = !kept.isEmpty() && present(kept) && !(journal.keptByLink && sameFile(kept, target));
    // Moved to its kept name, the old file left its name empty: what has
    // its size and time there (a volume without hard links) is another's.
    if (version == Version::Before && apart)
        version = Version::Foreign;
    return {version, apart};
}

// How an undo ends the change, decided once by what lies under the index's names.
enum class Ending {
    RollBack,   // every file goes back as it was
    IndexBack,  // so, and another's file that is no index goes aside for the kept index
    Finish,     // no old index is left but the change's: the change is taken to its end
    BuiltOn,    // another program wrote its index over the change's: the change counts as done
};

Ending endingOf(const QDir& folder, const Journal& journal, const JournalEntry& index, const Found& found) {
    const auto path = [&](const QString& name) { return folder.absoluteFilePath(name); };
    // The change's index in place and the old one under no name: an undo
    // that finished the change was cut off after it put the index in place.
    if (found.version == Version::After)
        return journal.hasStamps && !index.kept.isEmpty() && !present(path(index.kept)) ? Ending::Finish
                                                                                         : Ending::RollBack;
    if (found.version != Version::Foreign)
        return Ending::RollBack;
    const bool staged = present(path(index.staged));
    const bool othersIsIndex = (found.keptApart || staged) && readsAsIndex(path(index.target));
    if (!othersIsIndex && found.keptApart && readsAsIndex(path(index.kept)))
        return Ending::IndexBack;
    if (!staged)
        return Ending::BuiltOn;
    return othersIsIndex ? Ending::RollBack : Ending::Finish;
}

// One undo of a journal: what each entry is, found once, then the change
// finished or rolled back entry by entry, and what the user must be told.
class Playback {
public:
    Playback(const QDir& folder, const Journal& journal) : folder_(folder), journal_(journal) {
        for (const JournalEntry& e : journal.entries) {
            found_.append(find(folder, journal, e));
            for (const QString& name : {e.target, e.staged, e.kept})
                if (!name.isEmpty())
                    taken_.insert(path(name));
        }
    }

    // Ends the change as decided and removes its staged files and journal.
    QString run() {
        Ending ending = Ending::RollBack;
        for (qsizetype i = 0; i < journal_.entries.size(); ++i)
            if (journal_.entries[i].target == kManifest)
                ending = endingOf(folder_, journal_, journal_.entries[i], found_[i]);
        switch (ending) {
        case Ending::Finish:
            finish();
            break;
        case Ending::RollBack:
        case Ending::IndexBack:
            rollBack(ending == Ending::IndexBack);
            break;
        case Ending::BuiltOn:
            break;
        }
        for (const JournalEntry& e : journal_.entries) {
            step(QStringLiteral("drop ") + e.staged);
            removeWithCompanions(path(e.staged));
        }
        sync(folder_.absolutePath());
        step(QStringLiteral("drop journal"));
        remove(path(kJournalName));
        sync(folder_.absolutePath());
        for (const QString& note : std::as_const(notes_))
            qWarning("backup: %s", qUtf8Printable(note));
        return notes_.join(QStringLiteral("\n\n"));
    }

private:
    QString path(const QString& name) const { return folder_.absoluteFilePath(name); }

    // Each step as the commit takes it, the index last, from where it was cut off.
    void finish() {
        for (qsizetype i = 0; i < journal_.entries.size(); ++i) {
            const JournalEntry& e = journal_.entries[i];
            const QString staged = path(e.staged);
            switch (found_[i].version) {
            case Version::After:
                break;
            case Version::Foreign:
                if (e.target != kManifest) {
                    leaveOthers(i);
                    break;
                }
                // A second link to the other's file, or not made: gone before
                // the index is in place, as a kept name beside the change's
                // index is what a later undo puts back.
                if (!e.kept.isEmpty() && !found_[i].keptApart)
                    removeAt(e.kept);
                putIndex(e, staged,
                         QCoreApplication::translate(
                             "BackupTransaction",
                             "A change of this backup was cut off, and another program has left a file under %1 "
                             "that is not a backup index, where the backup had no other. The change is finished "
                             "with its own index; that file is kept in the backup folder %2 as %3."));
                break;
            case Version::Before:
            case Version::Missing:
                if (!present(staged))
                    break;
                if (!e.kept.isEmpty() && !present(path(e.kept))) {
                    step(QStringLiteral("keep ") + e.target);
                    keep(folder_, e, journal_.keptByLink);
                }
                step(QStringLiteral("replace ") + e.target);
                replace(staged, path(e.target));
                break;
            }
        }
    }

    // Every file back as it was, the index first; with indexBack, another's
    // file under the index's name goes aside for the kept index.
    void rollBack(bool indexBack) {
        for (qsizetype i = journal_.entries.size() - 1; i >= 0; --i) {
            const JournalEntry& e = journal_.entries[i];
            const QString kept = e.kept.isEmpty() ? QString() : path(e.kept);
            switch (found_[i].version) {
            case Version::After:
                if (kept.isEmpty())
                    removeAt(e.target);
                else if (present(kept))
                    putBack(e);
                break;
            case Version::Missing:
                // Moved to its kept name, the new file not yet in place.
                if (!kept.isEmpty() && present(kept))
                    putBack(e);
                break;
            case Version::Before:  // the kept name is a second link to it, or was not made
                if (!kept.isEmpty())
                    removeAt(e.kept);
                break;
            case Version::Foreign:
                if (e.target == kManifest && indexBack)
                    putIndex(e, kept,
                             QCoreApplication::translate(
                                 "BackupTransaction",
                                 "A change of this backup was cut off, and another program has left a file under "
                                 "%1 that is not a backup index. The backup's own index is back in place; that "
                                 "file is kept in the backup folder %2 as %3."));
                else
                    leaveOthers(i);
                break;
            }
        }
    }

    void putBack(const JournalEntry& e) {
        step(QStringLiteral("restore ") + e.target);
        replace(path(e.kept), path(e.target));
    }

    void removeAt(const QString& name) {
        step(QStringLiteral("remove ") + name);
        remove(path(name));
    }

    // Another's file under the index's name goes aside for the index in
    // from, and text tells where.
    void putIndex(const JournalEntry& e, const QString& from, const QString& text) {
        const QString aside = keepAside(path(e.target), journal_.keptByLink, taken_);
        step(QStringLiteral("put back ") + e.target);
        replace(from, path(e.target));
        notes_ << keptNote(text, folder_, e.target, QFileInfo(aside).fileName());
    }

    // Another's file stays under the target; the replaced one under its kept
    // name, told, unless that is a second link to the other's file.
    void leaveOthers(qsizetype i) {
        const JournalEntry& e = journal_.entries[i];
        if (!found_[i].keptApart) {
            if (!e.kept.isEmpty())
                removeAt(e.kept);  // a second link to the other's file, or not made
            return;
        }
        notes_ << keptNote(QCoreApplication::translate(
                               "BackupTransaction",
                               "A change of this backup was cut off, and another program has written %1 since; "
                               "that file stays. The file it took the place of is kept in the backup folder %2 as "
                               "%3."),
                           folder_, e.target, e.kept);
    }

    const QDir& folder_;
    const Journal& journal_;
    QList<Found> found_;
    QSet<QString> taken_;
    QStringList notes_;
};

// Puts every target back as it was before the commit of the journal,
// whatever step it reached (also a rollback that was itself interrupted),
// then removes the journal. No file the change replaced is lost: it goes
// back under its name, or, where someone else wrote that name since the
// commit, their file stays as they left it and the replaced one stays under
// its kept name, which the returned text (one paragraph per such file)
// gives. Only a kept name that is a second link to the file under the name
// goes. Where the other file under the index's name is no index while the
// kept one is, the backup's index goes back in place and the other file is
// kept beside it. Where the other file is an index over the one the commit
// had put in place, the other writer built on the changed backup, and the
// commit is finished instead: the backup is the old one, the new one, or
// what the other writer made of it. So it is where no index is left but the
// staged one (the other program wrote over the only link to the old index):
// the other's file is kept beside it, and the files not yet in place go in;
// and where an undo that did so was cut off after the index was in place.
// A folder, a link, a FIFO or a device under a target or a kept name, or a
// file that cannot be read, stops it before it changes anything: no one of
// them is a version of a backup's file, nor may it take one's name.
QString undo(const QDir& folder, const Journal& journal) {
    for (const JournalEntry& e : journal.entries) {
        undoOnlyFilesAt(folder.absoluteFilePath(e.target));
        if (!e.kept.isEmpty())
            undoOnlyFilesAt(folder.absoluteFilePath(e.kept));
    }
    return Playback(folder, journal).run();
}

// Leftovers of runs that ended before their journal was written: staged
// files with what SQLite or QSaveFile wrote beside them, the link probe and
// a journal that was still being written. Only names this class makes: a
// name another program may give a file of its own is never taken.
const QString kLeftoverPattern = kTargetPattern + kStagedSuffix + QStringLiteral("(?:-journal|-wal|-shm|") +
                                 kLinkProbeSuffix + QStringLiteral("|") + kSaveFileSuffix + QStringLiteral(")?|") +
                                 QRegularExpression::escape(kJournalTemporaryName);

void sweep(const QDir& folder) {
    static const QRegularExpression leftover(QRegularExpression::anchoredPattern(kLeftoverPattern));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (leftover.match(name).hasMatch())
            QFile::remove(folder.absoluteFilePath(name));
}

// Traces of a run: its leftovers, its journal, its lock.
bool needsRecovery(const QDir& folder) {
    static const QRegularExpression mark(QRegularExpression::anchoredPattern(
        kLeftoverPattern + QStringLiteral("|") + QRegularExpression::escape(kJournalName) + QStringLiteral("|") +
        QRegularExpression::escape(QString::fromLatin1(BackupFolderLock::kName))));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.cbegin(), names.cend(), [](const QString& n) { return mark.match(n).hasMatch(); });
}

// A half-done change in a folder that takes no writes would be read as the
// backup; its undo waits until the folder can be written.
[[noreturn]] void refuseUnwritableFolder(const QDir& folder) {
    fail(QCoreApplication::translate("BackupTransaction",
                                     "An unfinished change of this backup waits to be undone, but the backup "
                                     "folder %1 takes no writes. Let this program write to it and try again; the "
                                     "change will then be undone.")
             .arg(folder.absolutePath()));
}

// Whether this process may make and remove names in folder: a lock file a
// killed run left stays writable in a folder made read-only since.
bool takesWrites(const QDir& folder) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder.absolutePath()).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// With the folder locked; undo()'s text.
QString recoverLocked(const QDir& folder) {
    const QString journal = folder.absoluteFilePath(kJournalName);
    QString note;
    if (present(journal)) {
        if (!takesWrites(folder))
            refuseUnwritableFolder(folder);
        note = undo(folder, readJournal(journal));
    }
    sweep(folder);
    return note;
}

}  // namespace

QString previousVersionPath(const QString& path, const QSet<QString>& taken) {
    return freePath(path + QLatin1Char('-') + secondsNow(), taken);
}

BackupTransaction::BackupTransaction(const QDir& folder) : folder_(folder) {
    bool held = false;
    lock_ = BackupFolderLock::tryLock(folder, &held);
    if (held)
        fail(QCoreApplication::translate("BackupTransaction",
                                         "Another run is changing this backup. Try again when it has ended."));
    if (!lock_)
        fail(QStringLiteral("can not overwrite %1.")
                 .arg(folder_.absoluteFilePath(QString::fromLatin1(BackupFolderLock::kName))));
    recoveryNote_ = recoverLocked(folder_);
}

BackupTransaction::~BackupTransaction() { rollback(); }

QString BackupTransaction::recover(const QDir& folder) {
    if (!needsRecovery(folder))
        return {};
    bool held = false;
    if (const std::unique_ptr<BackupFolderLock> lock = BackupFolderLock::tryLock(folder, &held))
        return recoverLocked(folder);
    // A live run finishes or undoes its own change.
    if (!held && present(folder.absoluteFilePath(kJournalName)))
        refuseUnwritableFolder(folder);
    return {};
}

QString withRecoveryNote(const QString& text, const QString& note) {
    return note.isEmpty() ? text : text + QStringLiteral("\n\n") + note;
}

void BackupTransaction::setFaultHook(std::function<void(const QString&)> hook) { faultHook() = std::move(hook); }

void BackupTransaction::setHardLinksRefused(bool refused) { hardLinksRefused() = refused; }

void BackupTransaction::setClock(std::function<qint64()> secondsSinceEpoch) {
    secondsClock() = std::move(secondsSinceEpoch);
}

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
    // The copy makes its file anew: the empty one only reserved the name.
    QFile::remove(temporary);
    if (!backupfile::copyFile(source, temporary)) {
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

void BackupTransaction::addToIndex(MbdbIndex& index, const QString& domain, const QString& path) {
    const QString name = hashedFileName(domain, path);
    const QString file = contentPath(name);
    // Taken before the read: a write during it changes the stamp, and the commit reads again.
    const std::optional<backupfile::Stamp> read = backupfile::stampOf(file);
    addFileToMbdb(index, file, domain, path);
    for (Staged& s : staged_)
        if (s.name == name) {
            s.digested = read;
            s.sha1 = index.value(name).dataHash.bytes;
        }
}

void BackupTransaction::commit() {
    // The index last: until it is in place the backup names only what it had.
    QList<Staged> order = staged_;
    std::stable_partition(order.begin(), order.end(), [](const Staged& s) { return s.name != kManifest; });
    Journal journal;
    bool journaled = false;
    // Puts the backup back as it was and drops the staged files; what the
    // undo kept aside, it tells.
    const auto undoFailed = [&] {
        QString note;
        try {
            if (journaled)
                note = undo(folder_, journal);
        } catch (const std::exception& e) {
            // The journal stays; the next opening of the folder tries again.
            qWarning("backup: cannot put %s back: %s", qUtf8Printable(folder_.absolutePath()), e.what());
        }
        rollback();
        return note;
    };
    try {
        // The new contents are on the disk before any name leads to them.
        for (const Staged& s : std::as_const(order))
            sync(s.temporary);
        journal.keptByLink = order.isEmpty() || makesHardLinks(order.first().temporary);
        for (const Staged& s : std::as_const(order)) {
            const QString target = folder_.absoluteFilePath(s.name);
            const std::optional<backupfile::Stamp> before = backupfile::stampOf(target);
            // A folder or a link there would become the kept copy, which no undo puts back.
            if (before && backupfile::entryAt(target) != backupfile::Entry::File)
                backupfile::refuseNotAFile(target);
            const QString kept = before ? QFileInfo(previousVersionPath(target)).fileName() : QString();
            const std::optional<backupfile::Stamp> after = backupfile::stampOf(s.temporary);
            // The digest addToIndex() took holds while the file is unchanged since.
            const QByteArray sha1 = journal.keptByLink ? QByteArray()
                                    : s.digested && s.digested == after ? s.sha1
                                                                        : sha1OfFile(s.temporary);
            journal.entries.append({s.name, QFileInfo(s.temporary).fileName(), kept, before, after, sha1.toHex()});
        }
        step(QStringLiteral("journal"));
        journaled = true;  // a journal half written is no harm to undo()
        writeJournal(folder_, journal);
        for (const JournalEntry& e : std::as_const(journal.entries)) {
            const QString target = folder_.absoluteFilePath(e.target);
            if (!e.kept.isEmpty()) {
                step(QStringLiteral("keep ") + e.target);
                keep(folder_, e, journal.keptByLink);
            }
            step(QStringLiteral("replace ") + e.target);
            replace(folder_.absoluteFilePath(e.staged), target);
        }
        sync(folder_.absolutePath());
        step(QStringLiteral("finish"));
        remove(folder_.absoluteFilePath(kJournalName));
        sync(folder_.absolutePath());
    } catch (const std::exception& e) {
        const QString note = undoFailed();
        if (note.isEmpty())
            throw;
        // Where the undo kept a file aside, the failure's text says where.
        fail(withRecoveryNote(QString::fromUtf8(e.what()), note));
    } catch (...) {
        undoFailed();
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
