#pragma once
// Expands chosen folders of a device's file tree (the page's items) with
// everything below them, under a ProgressForm. A folder already listed keeps
// its children, so expanding again never duplicates them.
#include <QList>
#include <QThread>

class AfcConnection;
class ProgressForm;
struct _FileItem;

class IOSLoadFilesSysThread : public QThread {
    Q_OBJECT
public:
    // connection and folders belong to the page, which leaves them alone until wait() returns.
    IOSLoadFilesSysThread(AfcConnection* connection, const QList<_FileItem*>& folders, ProgressForm* form,
                          QObject* parent = nullptr);

protected:
    void run() override;

private:
    void loadFolder(_FileItem* item);

    AfcConnection* connection;
    QList<_FileItem*> folders;
    ProgressForm* form;
};
