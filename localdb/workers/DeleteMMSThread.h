#pragma once
// Deletes messages from the message database of a local database folder in
// one transaction, under a ProgressForm, then removes the attachment files
// that no remaining attachment row refers to (only below the folder's
// "file-relay"). Cancel deletes nothing.
#include <QDir>
#include <QList>
#include <QThread>

struct _MsgMessage;
class IOS6MessageDb;
class ProgressForm;

class DeleteMMSThread : public QThread {
    Q_OBJECT
public:
    // The folder and the list are the caller's and must stay unchanged until
    // the thread has finished; the records point into the page's store.
    DeleteMMSThread(QDir* folder, QList<_MsgMessage*>* messages, ProgressForm* progress, QObject* parent = nullptr);
    ~DeleteMMSThread() override;

protected:
    void run() override;

private:
    void removeUnusedFiles(IOS6MessageDb& db);

    QDir* folder;
    QList<_MsgMessage*>* messages;
    ProgressForm* progress;
};
