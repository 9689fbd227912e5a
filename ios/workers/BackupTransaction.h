#pragma once
// A set of changes to the files of an iTunes-format backup folder that lands
// whole or not at all. New contents are first written under temporary names
// in the folder (stage*); commit() then moves each file that is replaced to
// "<name>-<seconds>", where it stays as the previous version, and each staged
// file to its name, "Manifest.mbdb" last. A failure at any step, or a
// transaction destroyed without commit(), puts every original back and
// removes every temporary file, so the folder is as it was before.
//
// Used by one thread at a time. Failures throw std::runtime_error (UTF-8).
#include "ios/backup/mbdb.h"

#include <QDir>
#include <QList>
#include <QString>

#include <functional>

class BackupTransaction {
public:
    explicit BackupTransaction(const QDir& folder);
    ~BackupTransaction();
    BackupTransaction(const BackupTransaction&) = delete;
    BackupTransaction& operator=(const BackupTransaction&) = delete;

    static constexpr char kManifestName[] = "Manifest.mbdb";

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

    // Swaps the staged files in; on failure undoes every rename and throws.
    void commit();
    // Removes the temporary files; after a commit() it does nothing.
    void rollback();

    // Test seam: called with a step's description before every change of
    // the folder; a throw there fails that step. Set it before the worker
    // starts and clear it after the wait.
    static void setFaultHook(std::function<void(const QString& step)> hook);

private:
    struct Staged {
        QString name;
        QString temporary;
    };
    struct Done {
        QString target;
        QString previous;  // empty: the target did not exist
        bool replaced;     // the staged file is at target
    };
    QString temporaryName(const QString& name) const;
    void undo();

    QDir folder_;
    QList<Staged> staged_;
    QList<Done> done_;
    bool committed_ = false;
};

// The name path + "-" + seconds since 1970 (then ".1", ".2" ... until nothing
// lies there): where a replaced file of a backup is kept.
QString previousVersionPath(const QString& path);
