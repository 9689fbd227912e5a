#pragma once
// Copies a backup's message folder ("Library/SMS") and address-book folder
// ("Library/AddressBook") into a cache folder laid out like the device's
// file relay ("file-relay/var/mobile/Library/..."), decrypting on the way
// and skipping files that the cache already holds unchanged ("manifest.db").
// After a success the message database is
// cacheDir()/file-relay/var/mobile/Library/SMS/sms.db.
//
// A cancel or a failure removes exactly what this run wrote (files, their
// records and the folders it made); the rest of the cache folder stays.
#include "ios/backup/BackupCacheDb.h"

#include <QDir>
#include <QList>
#include <QThread>

class BackupManifest;
class BackupTreeNode;
class ProgressForm;

class ITunesCacheSMSThread : public QThread {
    Q_OBJECT
public:
    // Cache folder "itunes_cache/<backupId>" in the data root.
    ITunesCacheSMSThread(BackupManifest* manifest, ProgressForm* form, QObject* parent = nullptr);
    // The given cache folder (a device's cache folder).
    ITunesCacheSMSThread(BackupManifest* manifest, const QDir& cacheDir, ProgressForm* form,
                         QObject* parent = nullptr);
    ~ITunesCacheSMSThread() override;

    const QDir& cacheDir() const { return cacheDir_; }

protected:
    void run() override;

private:
    void cacheNode(const BackupTreeNode* node, const QString& folder);
    void makeFolder(const QString& path);
    void undo();

    BackupManifest* manifest_;
    ProgressForm* form_;
    QDir cacheDir_;
    BackupCacheDb db_;
    QStringList madeFolders_;  // in the order made
    QList<QPair<QString, QString>> written_;  // path, hashed name
};
