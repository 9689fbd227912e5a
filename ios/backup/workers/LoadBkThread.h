#pragma once
// Copies a list of backup files into a flat cache folder under their hashed
// names, decrypting on the way and skipping files that the cache already
// holds unchanged ("manifest2.db"); the device database readers then open the
// copies by those names. Cancel stops before the next file and reports
// success; a failed copy stops the run with an error, files copied before
// stay recorded.
#include "ios/backup/BackupCacheDb.h"

#include <QDir>
#include <QList>
#include <QThread>

class BackupManifest;
class BackupTreeNode;
class ProgressForm;

class LoadBkThread : public QThread {
    Q_OBJECT
public:
    // Nodes belong to manifest's tree; null entries are skipped. Creates the
    // folder when missing.
    LoadBkThread(BackupManifest* manifest, const QList<const BackupTreeNode*>& nodes, const QDir& cacheDir,
                 ProgressForm* form, QObject* parent = nullptr);
    ~LoadBkThread() override;

protected:
    void run() override;

private:
    void reportFileProgress(const QString& name, qsizetype count, qsizetype index);

    BackupManifest* manifest_;
    QList<const BackupTreeNode*> nodes_;
    ProgressForm* form_;
    QDir cacheDir_;
    BackupCacheDb db_;
};
