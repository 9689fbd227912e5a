#pragma once
// One Android phone: how it is reached (adb serial over USB, or address over
// Wi-Fi), what the companion app reported and its cache folder. A plain value
// record; workers keep a pointer to the caller's copy for the length of their
// run.
#include <QDir>
#include <QString>

class QObject;
class QTcpSocket;

class AndroidDevice {
public:
    static constexpr int kControlPort = 48889;
    static constexpr int kOpenTimeoutMs = 10000;
    static constexpr const char* kPackage = "com.quillobarte.datasync";
    static constexpr const char* kReceiver = "com.quillobarte.datasync/.AdbSyncBroadcastReceiver";

    QString virtualFolder;  // a stored offline phone's folder; empty when connected
    QString serial;         // adb serial (an offline phone: its uid)
    QString uid;            // the companion app's id of the phone
    bool wifi = false;
    QString host;  // IPv4 address over Wi-Fi
    int port = 0;  // the app's control port over Wi-Fi
    int appVersion = 0;
    QString model;
    QString manufacturer;
    QString imei;
    QString sdk;  // Android version text
    QString mmc;  // mobile country code

    // "Manufacturer Model", trimmed.
    QString displayName() const;
    // uid over Wi-Fi, else the serial: the key of the phone's tree node.
    QString deviceId() const;
    // "android_cache/<name>" under the data root, created when missing. The
    // name is the IMEI when core's cacheFolderName keeps it as it is, else the
    // MD5 of the uid (or of the serial when there is no uid), so a phone never
    // shares the cache root itself or escapes it.
    QDir cacheDir() const;
    QString cacheFolderName() const;
    // Fills the fields from "key=value;" pairs (version, model, manufacturer,
    // imei, uid, sdk, mmc); other keys are ignored.
    void parseDeviceInfo(const QString& description);

    // One ready service connection (it has received "$ready:") for url, such
    // as "backup://127.0.0.1:<port>/calls", over Wi-Fi or USB by `wifi`. The
    // socket has no parent, lives on the calling thread and belongs to the
    // caller (release it with deleteLater or delete). Throws std::runtime_error
    // and the simpleprotocol exceptions; honours the thread's CancelScope.
    QTcpSocket* openService(const QString& url, int timeoutMs) const;
    QTcpSocket* openServiceOverUsb(const QString& url, int timeoutMs, QObject* parent) const;
    QTcpSocket* openServiceOverWifi(const QString& url, int timeoutMs, QObject* parent) const;
};
