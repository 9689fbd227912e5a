#pragma once
// Copies files and folders of a device's file service (its media area or an
// app's container) into a folder of the computer, under a ProgressForm.
// Device names are cleaned so every copy stays inside the chosen folder.
// A device file that cannot be opened or read whole, or a local file that
// cannot be written, fails the run and leaves no partial file; files
// finished before stay, with the device's modification time.
#include "ios/device/AfcConnection.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QThread>

class IOSDevice;
class ProgressForm;
struct _FileItem;

class IOSDownloadAfcFilesThread : public QThread {
    Q_OBJECT
public:
    // items belong to the caller; all lie in the area of the first one's appId.
    IOSDownloadAfcFilesThread(IOSDevice* device, const QList<_FileItem*>& items, const QDir& target,
                              ProgressForm* form, QObject* parent = nullptr);

    // The local name of a device item: its shown text or the last part of its
    // path, cleaned; "unnamed" when nothing usable is left.
    static QString localName(const _FileItem& item);

protected:
    void run() override;

private:
    void downloadItem(const _FileItem* item, const QDir& folder);
    void downloadFile(const _FileItem* item, const QString& localPath);
    void checkCancelled() const;

    IOSDevice* device;
    QList<_FileItem*> items;
    QDir target;
    ProgressForm* form;
    AfcConnection connection;
    qint64 total = 0;
    qint64 done = 0;
    QByteArray buffer;
};
