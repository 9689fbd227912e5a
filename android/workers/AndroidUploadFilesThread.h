#pragma once
// Copies files and whole folders of the computer into a folder of a phone
// through the companion app's "upload" service; the phone receives each file
// with its full destination path and makes the folders the paths need.
//
// The walk is planned before the first byte goes: a folder's files and
// sub-folders, hidden and system entries left out, in the file system's
// order. Inside a chosen folder a link is followed only when it leads to
// something inside that folder, and no folder is entered twice, so the walk
// never leaves the user's choice and always ends. A file whose destination
// path cannot travel on a protocol line, and a link that leads out of the
// chosen folder, are skipped and logged; the success text tells how many
// were left out and why. Each file is
// sent as long as it was when it was opened; one that shrinks meanwhile
// fails the upload.
#include "AndroidTransferThread.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>

class AndroidUploadFilesThread : public AndroidTransferThread {
    Q_OBJECT
public:
    AndroidUploadFilesThread(const AndroidDevice* device, QString destinationFolder, QList<QFileInfo> entries,
                             ProgressForm* progress, QObject* parent);

    // The number of files the entry stands for.
    static int countFiles(const QFileInfo& entry);

    struct PlannedFile {
        QString localPath;
        QString destination;  // the path on the phone
    };
    struct Plan {
        QList<PlannedFile> files;
        int unsendable = 0;    // files whose destination path cannot be sent
        int outsideLinks = 0;  // links inside a chosen folder that lead out of it
    };
    // The files the entries stand for, with their destination paths below
    // folder, and what was left out.
    static Plan plan(const QString& folder, const QList<QFileInfo>& entries);

protected:
    QString transfer() override;

private:
    const AndroidDevice* device_;
    QString destination_;
    QList<QFileInfo> entries_;
    QByteArray buffer_;
};
