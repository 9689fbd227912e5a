#pragma once
// Connects a phone found on USB: installs the companion app when the phone
// lacks it, then reads the phone's description into `device`. Reports only
// through `progress`; the caller reads `device` after wait(), and only when
// the dialog ended with 1 and is not cancelled.
#include "android/AndroidDevice.h"

#include <QString>
#include <QThread>

class ProgressForm;

class AndroidConnectWithUSBThread : public QThread {
    Q_OBJECT
public:
    AndroidConnectWithUSBThread(const QString& serial, ProgressForm* progress, QObject* parent);

    ProgressForm* progress;
    AndroidDevice device;  // serial given, wifi false; complete after a success report

protected:
    void run() override;

private:
    void installCompanionApp();
};

namespace androidconn_testing {
// The package file the installation copies (default: the resource
// ":/res/com.quillobarte.datasync.apk"), and the pause after installing.
void setCompanionPackage(const QString& path);
void setInstallSettleMs(int ms);
}  // namespace androidconn_testing
