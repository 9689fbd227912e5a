#pragma once
// Stores notes into a local database inside one transaction, reporting
// through a ProgressForm. Constructed on the page's stack; the page keeps the
// database alive and does not touch it until wait() has returned. A cancel
// rolls back and reports nothing; a failure rolls back and reports the error.
#include "core/Note.h"

#include <QThread>

class LocalNotesDb;
class ProgressForm;

class BackupNotesThread : public QThread {
    Q_OBJECT
public:
    // records is copied.
    BackupNotesThread(LocalNotesDb* db, const QList<_Note>& records, ProgressForm* form, QObject* parent = nullptr);
    ~BackupNotesThread() override;

protected:
    void run() override;

private:
    LocalNotesDb* db_;
    QList<_Note> records_;
    ProgressForm* form_;
};
