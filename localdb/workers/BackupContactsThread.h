#pragma once
// Stores contacts (merged by full name) into a local database inside one transaction, reporting
// through a ProgressForm. Constructed on the page's stack; the page keeps the
// database alive and does not touch it until wait() has returned. A cancel
// rolls back and reports nothing; a failure rolls back and reports the error.
#include "core/Contact.h"

#include <QThread>

class LocalContactsDb;
class ProgressForm;

class BackupContactsThread : public QThread {
    Q_OBJECT
public:
    // records is copied.
    BackupContactsThread(LocalContactsDb* db, const QList<pim::_Contact>& records, ProgressForm* form, QObject* parent = nullptr);
    ~BackupContactsThread() override;

protected:
    void run() override;

private:
    LocalContactsDb* db_;
    QList<pim::_Contact> records_;
    ProgressForm* form_;
};
