#pragma once
// Imports an iTunes-format backup into a local database folder: messages,
// contacts, calendars, call history, notes and bookmarks. The backup's
// database files are copied (decrypted) into "itunes_cache/<backupId>" under
// the data root, read with the device database readers and merged into the
// local database's files, one transaction per kind in that order; the cache
// folder is removed at the end whatever happens. Messages are read from the
// cache's "file-relay/var/mobile/Library/SMS/sms.db", which
// ITunesCacheSMSThread places there before this thread runs.
//
// A cancel or failure leaves the kind in progress uncommitted; kinds finished
// before stay. The target folder is never removed.
#include <QDir>
#include <QThread>

class BackupManifest;
class BackupTreeNode;
class ProgressForm;

class ImportItunesBackupThread : public QThread {
    Q_OBJECT
public:
    // backup: loaded (and unlocked); neither it nor form is owned.
    ImportItunesBackupThread(BackupManifest* backup, const QDir& target, ProgressForm* form,
                             QObject* parent = nullptr);
    ~ImportItunesBackupThread() override;

    // The cache folder of backup's imports and message copies.
    static QDir cacheFolderOf(const BackupManifest& backup);

protected:
    void run() override;

private:
    void checkCancelled() const;
    void copyFiles();
    void importMessages();
    void importContacts();
    void importCalendars();
    void importCalls();
    void importNotes();
    void importBookmarks();
    bool cached(const BackupTreeNode* node) const;
    // "<what>: i/n" at p(i, n) percent.
    void reportItem(const char* what, qsizetype i, qsizetype n);

    BackupManifest* backup_;
    QDir target_;
    ProgressForm* form_;
    QDir cache_;
    int lastPercent_ = -1;
};
