#pragma once
// Puts chosen calls into the Core Data call store of an iTunes-format backup
// folder. A copy of the store, staged in the backup folder, gets its call
// table rebuilt so that the device's calls and the chosen ones take primary
// keys 1..n without gaps in one date order (the device's call first on equal
// dates). Of the calls with one unique id only the first is written, the
// device's before a chosen one, so a second transfer adds nothing. The copy then replaces the store and the index is rewritten,
// through one BackupTransaction: a failure or a cancel leaves the backup as
// it was. An empty list changes nothing.
//
// The caller constructs it on its stack, starts it, runs the dialog and
// waits; then reads restoredCount.
#include "core/CallRecord.h"

#include <QDir>
#include <QList>
#include <QThread>

class ProgressForm;

class IOS8RestoreCallsThread : public QThread {
    Q_OBJECT
public:
    IOS8RestoreCallsThread(const QList<_CallRecord>& calls, const QDir& backupFolder, ProgressForm* form,
                           QObject* parent = nullptr);
    ~IOS8RestoreCallsThread() override;

    // Chosen calls the run added (those the store held already are not counted).
    qint32 restoredCount = 0;

protected:
    void run() override;

private:
    void rebuild(const QString& path);

    QList<_CallRecord> calls_;
    QDir backupFolder_;
    ProgressForm* form_;
};
