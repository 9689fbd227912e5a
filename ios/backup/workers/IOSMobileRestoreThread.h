#pragma once
// Restores a device from the backup in root/<UniqueDeviceID> with the backup
// tool: the last step of every transfer through a device backup. A page
// constructs it on its stack (GUI thread) after the backup and the merge,
// starts it, runs the dialog and waits. Failures reach the dialog as texts
// that say what to do; nothing is deleted. Cancel kills the tool and reports
// success; the page sees the dialog's cancelled flag.
#include "BackupToolThread.h"
#include "gui/BoxText.h"

class IOSMobileRestoreThread : public BackupToolThread {
    Q_OBJECT
public:
    // device must outlive the thread; root: IOSMobileBackupThread::rootDir().
    IOSMobileRestoreThread(IOSDevice* device, const QDir& root, ProgressForm* form, QObject* parent = nullptr);

    // The dialog's text for a failure of the tool whose text is what.
    static BoxText errorText(const char* what);

protected:
    void run() override;
};
