#pragma once
// Copies chosen files and whole folders of a loaded backup into a folder on
// the computer, decrypting on the way. The caller constructs it on its
// stack with a ProgressForm, starts it, runs the dialog and waits; after a
// success copied() tells how many files were written. Cancel stops before the
// next node (the file being copied is finished) and reports nothing.
#include <QDir>
#include <QList>
#include <QThread>

class BackupManifest;
class BackupTreeNode;
class ProgressForm;

class ExportBKFileThread : public QThread {
    Q_OBJECT
public:
    // manifest and nodes (of its tree) are not owned and must not change
    // while the thread runs.
    ExportBKFileThread(const BackupManifest* manifest, const QList<const BackupTreeNode*>& nodes, const QDir& target,
                       ProgressForm* form, QObject* parent = nullptr);
    ~ExportBKFileThread() override;

    // Files written; read after wait().
    qint64 copied() const { return copied_; }

protected:
    void run() override;

private:
    static qint64 countFiles(const BackupTreeNode* node);
    void copyNode(const QString& folder, const BackupTreeNode* node);
    static void copyProgress(qint64 total, qint64 done, QObject* context);

    const BackupManifest* manifest_;
    QList<const BackupTreeNode*> nodes_;
    QDir target_;
    ProgressForm* form_;
    qint64 total_ = 0;
    qint64 processed_ = 0;
    qint64 copied_ = 0;
};
