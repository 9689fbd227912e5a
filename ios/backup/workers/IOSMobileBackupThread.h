#pragma once
// Makes a full backup of a connected iOS device with the backup tool into
// the system's own backup root, so that its databases can be read, changed
// and restored. A page constructs it on its stack (GUI thread), starts it,
// runs the dialog and waits; after a success the backup is the sub-folder of
// rootDir() named by the device's UniqueDeviceID. Cancel kills the tool and
// reports success; the page sees the dialog's cancelled flag.
#include "BackupToolThread.h"

class VolumeProvider;

class IOSMobileBackupThread : public BackupToolThread {
    Q_OBJECT
public:
    // device must outlive the thread. The run chooses the root with
    // tempBackupRoot(); rootDir() is valid once the run has ended.
    IOSMobileBackupThread(IOSDevice* device, ProgressForm* form, QObject* parent = nullptr);

    // A backup folder stays for the tool to update only when its snapshot is
    // finished and it was made of productVersion; else it is deleted.
    static bool isReusable(const QDir& backup, const QString& productVersion);

protected:
    void run() override;
};

// The folder "__quillobarte_iosbk_temp" on the volume chosen for device
// backups. The choice (the writable volume with the most free bytes, else the
// data root) is kept in "__quillobarte_iosbk_temp.path" in the data root and
// made again when that record no longer names an absolute, existing, writable
// folder. Any thread, but not the GUI thread: it asks every mount for its
// free room, which can hang on a stale network mount.
QDir tempBackupRoot(const VolumeProvider& volumes);
QDir tempBackupRoot();
// Deletes the backup root with everything in it and the record of the
// choice, so that the next tempBackupRoot() chooses again.
void clearTempBackupRoot();
// The folder that this process's latest IOSMobileBackupThread run for the
// device (by UniqueDeviceID) backed it up into, empty before any: where a
// page reads that backup from. Known without asking any volume, so the GUI
// thread may call it; any thread.
QString lastBackupFolder(const QString& uniqueDeviceId);
