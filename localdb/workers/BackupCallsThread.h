#pragma once
// Stores the page's call history into a local database inside one
// transaction, reporting through a ProgressForm. The list is the page's own:
// it is copied at the start of run() and the page does not change it until
// wait() has returned. A cancel rolls back and reports nothing; a failure
// rolls back and reports the error.
#include "core/CallRecord.h"

#include <QList>
#include <QThread>

class LocalCallHistoryDb;
class ProgressForm;

class BackupCallsThread : public QThread {
    Q_OBJECT
public:
    BackupCallsThread(LocalCallHistoryDb* db, const QList<_CallRecord>* calls, ProgressForm* form,
                      QObject* parent = nullptr);
    ~BackupCallsThread() override;

protected:
    void run() override;

private:
    LocalCallHistoryDb* db_;
    const QList<_CallRecord>* calls_;
    ProgressForm* form_;
};
