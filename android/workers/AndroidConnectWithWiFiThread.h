#pragma once
// Connects a phone by its address over Wi-Fi (the app's control port 48889)
// and reads its description into `device`. Reports only through `progress`;
// the caller reads `device` after wait(), and only on success.
#include "android/AndroidDevice.h"

#include <QString>
#include <QThread>

class ProgressForm;

class AndroidConnectWithWiFiThread : public QThread {
    Q_OBJECT
public:
    AndroidConnectWithWiFiThread(const QString& host, ProgressForm* progress, QObject* parent);

    AndroidDevice device;  // wifi true, host and port set; complete after a success report
    ProgressForm* progress;

protected:
    void run() override;
};

namespace androidconn_testing {
// The control port the Wi-Fi thread uses (default 48889), for tests against a
// simulated app on a free port.
void setWifiControlPort(int port);
}
