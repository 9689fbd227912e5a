#pragma once
// Copies files and folders of a device's file service (its media area or an
// app's container) into a folder of the computer, under a ProgressForm.
// Device names are cleaned so every copy stays inside the chosen folder, and
// made unique within their local folder ("name(1).ext"), so no copy of the
// run overwrites another. A device file that cannot be opened or read whole,
// that sends more than its stated size or that is bigger than the free space
// of the target volume, or a local file that cannot be written, fails the run
// and leaves no partial file; files finished before stay, with the device's
// modification time.
#include "ios/device/AfcConnection.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QSet>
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
    // names: the local names this run gave in folder so far.
    void downloadItem(const _FileItem* item, const QDir& folder, QSet<QString>& names);
    void downloadFile(const _FileItem* item, const QString& localPath);
    void checkCancelled() const;

    IOSDevice* device;
    QList<_FileItem*> items;
    QDir target;
    ProgressForm* form;
    AfcConnection connection;
    qint64 total = 0;
    qint64 done = 0;     // files begun
    qint64 written = 0;  // files copied whole
    QByteArray buffer;
};
