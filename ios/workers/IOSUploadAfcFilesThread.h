#pragma once
// Copies files and folders of the computer into a folder of a device's file
// service (its media area or an app's container), under a ProgressForm. A
// file whose upload fails or is cancelled is removed from the device; files
// finished before stay. Cancel is seen between blocks and never shuts the connection
// down (no DeviceCancelScope): the partial file is removed through it.
#include "ios/device/AfcConnection.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QThread>

class IOSDevice;
class ProgressForm;

class IOSUploadAfcFilesThread : public QThread {
    Q_OBJECT
public:
    // container: the app whose container holds targetFolder; empty for the media area.
    IOSUploadAfcFilesThread(IOSDevice* device, const QString& targetFolder, const QString& container,
                            const QList<QFileInfo>& sources, ProgressForm* form, QObject* parent = nullptr);

    // 1 for a file, the files below a folder, 0 for anything else.
    static int countFiles(const QFileInfo& source);

protected:
    void run() override;

private:
    void uploadItem(const QString& deviceFolder, const QFileInfo& source);
    void uploadFile(const QString& devicePath, const QFileInfo& source);
    void checkCancelled() const;

    IOSDevice* device;
    QString targetFolder;
    QString container;
    QList<QFileInfo> sources;
    ProgressForm* form;
    QByteArray buffer;
    int total = 0;
    int done = 0;
    AfcConnection connection;
};
