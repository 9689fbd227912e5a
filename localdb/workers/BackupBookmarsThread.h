#pragma once
// Stores bookmarks (roots with their subtrees) into a local database inside one transaction, reporting
// through a ProgressForm. Constructed on the page's stack; the page keeps the
// database alive and does not touch it until wait() has returned. A cancel
// rolls back and reports nothing; a failure rolls back and reports the error.
#include "core/Bookmark.h"

#include <QThread>

class LocalBookmarkDb;
class ProgressForm;

class BackupBookmarsThread : public QThread {
    Q_OBJECT
public:
    // records is copied.
    BackupBookmarsThread(LocalBookmarkDb* db, const QList<_Bookmark*>& records, ProgressForm* form, QObject* parent = nullptr);
    ~BackupBookmarsThread() override;

protected:
    void run() override;

private:
    LocalBookmarkDb* db_;
    QList<_Bookmark*> records_;
    ProgressForm* form_;
};
