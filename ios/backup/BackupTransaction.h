#pragma once
// A set of changes to the files of an iTunes-format backup folder that lands
// whole or not at all, also when the process is killed half way. New
// contents are first written under temporary names in the folder (stage*).
// commit() then writes a journal naming every step with the stamps of the
// files before and after, keeps each file that is replaced as
// "<name>-<seconds>", where it stays as the previous version, and renames
// each staged file over its name, "Manifest.mbdb" last. A replaced file is
// kept by a hard link, so that no name of the backup is ever missing; on a
// volume without hard links (FAT, exFAT) it is moved to its kept name, and
// as a stamp there is only size and a coarse time, the journal also holds the
// SHA-1 of each file put in place. Files, journal and folder are synced
// before the next step relies on them.
//
// A failure at any step, a transaction destroyed without commit(), or a
// journal found by the next recover() puts every original back and removes
// every temporary file, so the folder is as it was before. Another program
// may write the folder before that recover() (the backup tool bringing it up
// to date, or one killed half way): a file it wrote stays as it is, and the
// file the commit had replaced there stays under its kept name, which the
// recovery's text tells the user; but a file under "Manifest.mbdb" that is
// no index, where the kept one is, goes beside it and the kept index back in
// place. When the other program wrote an index over the one the commit had
// put in place, the commit counts as done. The folder is then the old backup,
// the new one, or what the other writer made of it, and no replaced file is
// lost. Kept names are never removed but as a second link to a file that
// stays under its name.
//
// One transaction per folder at a time, across processes: the folder's lock
// (BackupFolderLock) is held from construction to destruction. Used by one
// thread at a time. Failures throw std::runtime_error (UTF-8).
#include "ios/backup/backupfile.h"
#include "ios/backup/mbdb.h"

class BackupFolderLock;

#include <QDir>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class BackupTransaction {
public:
    // Locks the folder and undoes an interrupted commit there (recover();
    // its text is recoveryNote()). Throws a text that says to try again when
    // the other run has ended while another live transaction holds the
    // folder, "can not overwrite %1." (the lock file) when the folder takes
    // no writes, and recover()'s errors.
    explicit BackupTransaction(const QDir& folder);
    ~BackupTransaction();
    BackupTransaction(const BackupTransaction&) = delete;
    BackupTransaction& operator=(const BackupTransaction&) = delete;

    static constexpr char kManifestName[] = "Manifest.mbdb";

    // Puts the folder back as it was before a commit that was interrupted
    // by the end of its process, and removes the temporary files such runs
    // left. Every writer of a backup folder calls it first. Does nothing
    // while another live transaction holds the folder, or where nothing was
    // left. Returns what the user must be told, empty mostly: where a file
    // the change replaced is kept because another program wrote its name
    // since (the folder and the kept name, one paragraph each). Throws when
    // a change cannot be undone, and when the journal or the lock is not a
    // file this class wrote (the text names the file to move away and says
    // that the backup was not touched). A folder, a link, a FIFO or a device
    // under a name the change replaced or kept, a file it cannot read, or a
    // folder that takes no writes stops it before it changes anything: the
    // text names it and says that an unfinished change waits to be undone;
    // the journal and the kept copies stay, and the next call, once that is
    // mended, undoes the change.
    static QString recover(const QDir& folder);
    // What the constructor's recover() had to tell the user.
    const QString& recoveryNote() const { return recoveryNote_; }

    // The folder's index; throws "can not find %1." (its path) when the
    // folder has none, and readMbdb's errors.
    MbdbIndex readManifest() const;

    // A temporary file that becomes folder/name at commit: a copy of source
    // (stageCopy), or an empty name to write into (stageFile). Throws "can not
    // overwrite %1." (folder/name) when it cannot be made. Staging a name
    // again replaces the earlier temporary file.
    QString stageCopy(const QString& name, const QString& source);
    QString stageFile(const QString& name);
    // Writes the index into a temporary file that becomes "Manifest.mbdb".
    void stageManifest(const MbdbIndex& records);

    // The file that holds name's content after commit: the staged temporary
    // file, else the folder's own.
    QString contentPath(const QString& name) const;
    bool isStaged(const QString& name) const;
    // Records domain/path in index with its content after commit
    // (contentPath), as addFileToMbdb does. The SHA-1 of a staged file also
    // serves the commit, which needs it on a volume without hard links: a
    // staged file is read once for both.
    void addToIndex(MbdbIndex& index, const QString& domain, const QString& path);

    // Swaps the staged files in; on failure undoes every step and throws
    // (with recover()'s text, should the undo keep a file aside). Refuses,
    // before any change, to replace what is not a regular file.
    void commit();
    // Removes the temporary files; after a commit() it does nothing.
    void rollback();

    // Test seam: called with a step's description before every change of
    // the folder; a throw there fails that step. Set it before the worker
    // starts and clear it after the wait.
    static void setFaultHook(std::function<void(const QString& step)> hook);
    // Test seam: the folder's volume refuses hard links, as FAT and exFAT do.
    static void setHardLinksRefused(bool refused);
    // Test seam: the seconds since 1970 that kept and staged names take
    // (empty: the system clock), so that a test meets the second of a journal.
    static void setClock(std::function<qint64()> secondsSinceEpoch);

private:
    struct Staged {
        QString name;
        QString temporary;
        // The stamp of temporary when addToIndex() read it, and its SHA-1.
        std::optional<backupfile::Stamp> digested = {};
        QByteArray sha1 = {};
    };
    QString temporaryName(const QString& name) const;

    QDir folder_;
    std::unique_ptr<BackupFolderLock> lock_;
    QList<Staged> staged_;
    bool committed_ = false;
    QString recoveryNote_;
};

// text, then a recovery's note after a blank line when there is one: an
// error that must not hide where a file was kept.
QString withRecoveryNote(const QString& text, const QString& note);

// The name path + "-" + seconds since 1970 (then ".1", ".2" ... until nothing
// lies there and it is none of taken, absolute paths): where a replaced file
// of a backup is kept.
QString previousVersionPath(const QString& path, const QSet<QString>& taken = {});
