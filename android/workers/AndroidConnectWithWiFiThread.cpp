/*
 * Connects a phone by address over Wi-Fi from a worker thread: the constructor fixes host and
 * control port, and run() reads the description under a CancelScope tied to the form and reports
 * success only for an app recent enough.
 */
#include "AndroidConnectWithWiFiThread.h"

#include "android/workers/AndroidDeviceInfoReader.h"
#include "android/CancelScope.h"

#include "gui/ProgressForm.h"

namespace {
int& controlPort() {
    // Read once in the constructor, so setting a port affects only threads built afterwards.
    static int port = AndroidDevice::kControlPort;
    return port;
}
}  // namespace

namespace androidconn_testing {
void setWifiControlPort(int port) { controlPort() = port; }
}  // namespace androidconn_testing

AndroidConnectWithWiFiThread::AndroidConnectWithWiFiThread(const QString& host, ProgressForm* progress,
                                                           QObject* parent)
    : QThread(parent), progress(progress) {
    device.wifi = true;
    device.host = host;
    device.port = controlPort();
}

void AndroidConnectWithWiFiThread::run() {
    CancelScope scope([form = progress] { return form->cancelled(); });
    try {
        reportProgress(progress, tr("IDS_GET_ANDROID_DEVICE_INFO"), 99, QString());
        AndroidDeviceInfoReader::read(device);
    } catch (int) {
        return;
    } catch (const std::exception& e) {
        // The exception itself is reported, without the USB thread's advice text.
        reportError(progress, e);
        return;
    }
    if (AndroidDeviceInfoReader::appRecentEnough(device))
        reportSuccess(progress, QString());
    else
        reportError(progress, AndroidDeviceInfoReader::tooOldMessage());
}
