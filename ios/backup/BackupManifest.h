#pragma once
// One iTunes-format backup folder ("Manifest.plist", "Manifest.mbdb" and the
// device's files under their hashed names), always used in this order:
// construct on the folder; readManifestPlist(); when info().IsEncrypted,
// unlock() with the user's password; load(). Each step may run on a worker
// (the summary and the file list of a big backup take long to read), one
// thread at a time, and the GUI thread looks at the manifest only once the
// step has ended: PasscodeDlg unlocks on a worker, the pages read the summary
// and the file list on workers while their dialog waits, and the backup
// chooser lists manifests read by a BackupSummaryReader.
// Then workers may read the tree and call extractFile() while the GUI thread
// waits under a ProgressForm: nothing changes during that time and no lock is
// taken, so unlock() and load() must not run while a worker reads.
#include "BackupInfo.h"
#include "BackupKeyBag.h"
#include "BackupTreeNode.h"
#include "backupfile.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class BackupManifest : public QObject {
    Q_OBJECT
public:
    // Called after each block written: total = length of the backup's file,
    // done = bytes read from it so far; context as given to extractFile.
    using ProgressCallback = void (*)(qint64 total, qint64 done, QObject* context);

    // Reads nothing.
    explicit BackupManifest(const QString& folderPath, QObject* parent = nullptr);
    ~BackupManifest() override;

    // Reads "Manifest.plist" into info() and sets displayName(); may be
    // called again. Throws std::runtime_error "Cannot find <path>" when it is
    // missing, the file's error text when it cannot be read, and "<path>: "
    // with plistBoundText when its nesting or size is refused (a file larger
    // than the reader's bounds before it is read, memory that runs out for
    // it as OutOfMemory); a property list that does not parse or lacks keys
    // gives empty fields.
    void readManifestPlist();
    // The same, the file read into buffer, whose memory serves again: one who
    // reads many summaries on a thread keeps one there, since fresh memory
    // for ten megabytes can cost more than their parse (where the system
    // makes each new page dear, as virtual machines do).
    void readManifestPlist(QByteArray& buffer);
    // Starts again from info().keyBagBytes and unlocks with the password
    // (unlockKeyBag: Refused for a wrong password, NeverUnlocks for a key
    // bag no password opens, never an exception).
    // cancelled is asked during the key derivation. The password is never
    // logged or kept.
    KeyBagUnlock unlock(const QString& password, const std::function<bool()>& cancelled = {});
    // Builds the file tree and the indexes from "Manifest.mbdb". Rebuilds them
    // when the index file changed since the last load (every node handed out
    // before then becomes invalid); else does nothing. Throws
    // std::runtime_error for a missing or damaged index, and "this backup
    // format is not supported" for a backup of the newer "Manifest.db" format;
    // the tree then stays empty. A change of the folder that a killed run
    // left half done is undone first (BackupTransaction::recover); what that
    // has to tell the user is recoveryNote(), or follows the error's text.
    void load();
    // What the last load()'s undo of a half-done change tells the user
    // (where a replaced file is kept); empty mostly.
    const QString& recoveryNote() const { return recoveryNote_; }
    // Devices of this iOS version and later write "Manifest.db" backups.
    static constexpr int kFirstUnreadableIosVersion = 10;
    static constexpr char kUnsupportedFormat[] = "this backup format is not supported";
    // MD5 of the folder's absolute path: 32 lower-case hex digits.
    QString backupId() const;

    // For tests: observer, while set, is called on the reading thread as
    // readManifestPlist() and load() start, with the path of the file they
    // read; it may hold the read there. Empty ends it.
    static void setReadObserver(std::function<void(const QString& path)> observer);

    // Copies the file of node (a file node of this tree) to destination,
    // whose folder must exist, decrypting it when the backup is encrypted and
    // cutting it to the recorded size; gives it the recorded modification
    // time. Only a regular file of the size the index records is read (a
    // link, a FIFO or a folder under the hashed name is refused). Throws
    // std::runtime_error for such a source, an unreadable one, an unwritable
    // destination (a full disk included), a read that stops early, and
    // "cannot decrypt <hashed name>" for an encrypted file whose key cannot
    // be unwrapped: ciphertext is never written as if it were the file. The
    // copy is written beside destination and renamed over it when whole, so
    // a failure leaves destination as it was.
    // Runs on the calling thread; reads only.
    void extractFile(const BackupTreeNode* node, const QString& destination, QObject* context = nullptr,
                     ProgressCallback progress = nullptr) const;

    const BackupInfo& info() const { return info_; }
    const QString& displayName() const { return displayName_; }
    const QDir& folder() const { return folder_; }
    const BackupTreeNode* root() const { return &root_; }
    const BackupKeyBag& keyBag() const { return keyBag_; }

    // Nodes of the known database files; null when the backup has none.
    const BackupTreeNode* addressBookNode() const { return addressBookNode_; }
    const BackupTreeNode* addressBookImagesNode() const { return addressBookImagesNode_; }
    const BackupTreeNode* notesNode() const { return notesNode_; }
    const BackupTreeNode* calendarNode() const { return calendarNode_; }
    const BackupTreeNode* voicemailDbNode() const { return voicemailDbNode_; }
    const BackupTreeNode* bookmarksNode() const { return bookmarksNode_; }
    const BackupTreeNode* callHistoryNode() const { return callHistoryNode_; }
    const BackupTreeNode* callHistoryStoreNode() const { return callHistoryStoreNode_; }
    // "HomeDomain" Library/Voicemail/<n>.amr files by n.
    const QMap<int, const BackupTreeNode*>& voicemails() const { return voicemails_; }

private:
    void clearTree();
    void buildTree(const MbdbIndex& index);
    void classify(BackupTreeNode* node, const QString& domain, const QString& path);

    BackupInfo info_;
    QString displayName_;
    QDir folder_;
    BackupTreeNode root_;
    BackupKeyBag keyBag_;
    const BackupTreeNode* addressBookNode_ = nullptr;
    const BackupTreeNode* addressBookImagesNode_ = nullptr;
    const BackupTreeNode* notesNode_ = nullptr;
    const BackupTreeNode* calendarNode_ = nullptr;
    const BackupTreeNode* voicemailDbNode_ = nullptr;
    const BackupTreeNode* bookmarksNode_ = nullptr;
    const BackupTreeNode* callHistoryNode_ = nullptr;
    const BackupTreeNode* callHistoryStoreNode_ = nullptr;
    QMap<int, const BackupTreeNode*> voicemails_;
    std::optional<backupfile::Stamp> loadedStamp_;
    QString recoveryNote_;
};

// The folder of the user's iTunes backups: the environment variable
// QUILLOBARTE_ITUNES_BACKUP_ROOT when set, else "Apple Computer/MobileSync/
// Backup" under the home folder's "AppData/Roaming" (or "Application Data"
// when that is missing). Not checked for existence.
QDir itunesBackupRoot();
// The backups of itunesBackupRoot() (its sub-folders that hold both
// "Manifest.mbdb" and "Manifest.plist"), absolute paths, oldest first by the
// time of their "Manifest.plist", then by path. That file is written only
// when the backup is made: a change this program makes to a backup (a merge,
// also one that adds nothing, with its lock and the versions it keeps)
// changes the time of the folder, which would move the backup among those of
// the same date. Reads the folder's entries only; any thread.
QStringList itunesBackupFolders();
