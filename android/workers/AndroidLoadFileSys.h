#pragma once
// The file-system page's client of the companion app's "files" service:
// lists one folder of the phone per request into file-tree records and
// deletes files and folders. One connection serves every request; it is
// opened on the first request, dropped after any failure and reopened by the
// next request. A lister is used on its own thread only; its connection is
// its child, so moving the lister to another thread (moveToThread) takes the
// connection along: a page lends its lister to a job's thread that way. The
// expansion thread below keeps a lister of its own.
//
// Every wait on the phone is without limit (a CancelScope on the calling
// thread still ends it). listFolder and remove throw std::runtime_error.
#include "core/FileItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

class AndroidDevice;
class ProgressForm;
class QTcpSocket;

class AndroidLoadFileSys : public QObject {
    Q_OBJECT
public:
    AndroidLoadFileSys(const AndroidDevice* device, QObject* parent);
    // Says "$bye:" on a live connection.
    ~AndroidLoadFileSys() override;

    // The entries of the phone's folder path in the phone's order, appended to
    // parent's children when parent is given (else the caller owns them).
    // Only entries one level below path are taken (entryPath, core/FileItem.h);
    // a path whose entries would lie more than kMaxFolderDepth folders below
    // the root throws, so that folders nesting without end (a link loop) end
    // the expansion with an error.
    // A folder counts as listed only once the phone's "$end:" came: after a
    // failure, the entries it had sent are removed again, so that a later
    // expansion lists the folder anew.
    QList<_FileItem*> listFolder(const QString& path, _FileItem* parent);
    // True when the phone reports that it deleted path.
    bool remove(const QString& path);

    const AndroidDevice* device() const { return device_; }

private:
    QTcpSocket* connection();
    void drop();
    [[noreturn]] void fail(const std::exception& e);

    const AndroidDevice* device_;
    std::unique_ptr<QTcpSocket> socket_;
};

// Lists, depth first, every folder below the chosen ones that has no children
// yet, under the progress dialog, so that a download receives whole trees.
class AndroidLoadFileSysThread : public QThread {
    Q_OBJECT
public:
    // lister gives the phone; the folders are not owned and are filled in
    // place while the caller waits for the thread.
    AndroidLoadFileSysThread(AndroidLoadFileSys* lister, QList<_FileItem*> folders, ProgressForm* progress,
                             QObject* parent);

protected:
    void run() override;

private:
    void expandFolder(AndroidLoadFileSys& lister, _FileItem* item);

    AndroidLoadFileSys* lister_;
    QList<_FileItem*> folders_;
    ProgressForm* progress_;
};
