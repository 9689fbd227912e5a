#pragma once
// Puts chosen calls into the older call database of an iTunes-format backup
// folder: they are merged into the database extracted from the backup (calls
// already there are skipped), which then replaces the backup's file, and the
// index is rewritten, through one BackupTransaction: a failure or a cancel
// leaves the backup as it was. An empty list changes nothing.
//
// The caller constructs it on its stack, starts it, runs the dialog and
// waits; then reads restoredCount.
#include "core/CallRecord.h"

#include <QDir>
#include <QList>
#include <QThread>

class ProgressForm;

class RestoreCallsThread : public QThread {
    Q_OBJECT
public:
    // callDbFolder holds the backup's call database under its hashed name.
    RestoreCallsThread(const QList<_CallRecord>& calls, const QDir& callDbFolder, const QDir& backupFolder,
                       ProgressForm* form, QObject* parent = nullptr);
    ~RestoreCallsThread() override;

    // Calls the run added (a call the database held already is not counted).
    qint32 restoredCount = 0;

protected:
    void run() override;

private:
    QList<_CallRecord> calls_;
    QDir callDbFolder_;
    QDir backupFolder_;
    ProgressForm* form_;
};

// The backup's domain and path of a call database by its hashed name.
struct CallDbBackupPath {
    QString domain;
    QString path;
};
CallDbBackupPath callDbBackupPath(const QString& hashedName);
