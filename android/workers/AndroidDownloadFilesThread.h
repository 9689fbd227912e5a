#pragma once
// Copies files and whole folders of a phone into a folder of the computer
// through the companion app's "download" service. The items are file-tree
// records (a folder's listed children come with it); only their paths and
// kinds are read.
//
// Names come from the phone: a name that is empty, ".", ".." or holds "/",
// "\", NUL, CR or LF, a path that cannot travel on a protocol line, and a
// target that already exists as a link are refused: the item (a folder with
// its subtree) is skipped and logged, nothing is written for it, and the
// success text tells how many files were left out and why. Each
// file is written aside and put in place only once complete, so a failed or
// cancelled file leaves what was at its path before.
#include "AndroidTransferThread.h"

#include "core/FileItem.h"

#include <QByteArray>
#include <QDir>
#include <QList>

class AndroidDownloadFilesThread : public AndroidTransferThread {
    Q_OBJECT
public:
    AndroidDownloadFilesThread(const AndroidDevice* device, QList<_FileItem*> items, QDir target,
                               ProgressForm* progress, QObject* parent);

protected:
    QString transfer() override;

private:
    void downloadItem(const _FileItem* item, const QString& folder);
    void downloadFile(const _FileItem* item, const QString& name, const QString& target);

    const AndroidDevice* device_;
    QList<_FileItem*> items_;
    QDir target_;
    QTcpSocket* socket_ = nullptr;
    QByteArray buffer_;
    qint64 total_ = 0;
    qint64 begun_ = 0;
    // Files left out: by an unsafe name, by a path that cannot be sent, by a link at the target.
    qint64 unsafeNames_ = 0;
    qint64 unsendable_ = 0;
    qint64 links_ = 0;
};
