#include "AndroidDevice.h"

#include "Adb.h"
#include "CancelScope.h"
#include "ForwardedSocket.h"
#include "simpleprotocol.h"

#include "core/FileUtils.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kUsbAttemptMs = 5000;
// Pause between two USB attempts: a refused loopback connection fails at
// once, and retrying without pause would spin the processor for the whole limit.
constexpr int kUsbRetryPauseMs = 200;

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toUtf8().toStdString()); }

// Waits for a connection in slices that honour the thread's CancelScope.
bool waitConnected(QTcpSocket* socket, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        CancelScope::check();
        const int slice = int(std::clamp<qint64>(deadline.remainingTime(), 0, CancelScope::kSliceMs));
        if (socket->waitForConnected(slice))
            return true;
        if (socket->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired())
            return false;
    }
}

int servicePort(const QString& url) {
    const int port = QUrl(url).port();
    if (port <= 0 || port > 65535)
        fail(QStringLiteral("invalid service address %1.").arg(url));
    return port;
}

}  // namespace

QString AndroidDevice::displayName() const {
    return (model.isEmpty() ? manufacturer : manufacturer + QLatin1Char(' ') + model).trimmed();
}

QString AndroidDevice::deviceId() const { return wifi ? uid : serial; }

QString AndroidDevice::cacheFolderName() const {
    // The device-id rule of every cache decides whether the IMEI can name the
    // folder; a phone without a usable one keeps its identifier's MD5, where
    // its cache has always been.
    if (!imei.isEmpty() && ::cacheFolderName(imei) == imei)
        return imei;
    return md5Hex(uid.isEmpty() ? serial : uid);
}

QDir AndroidDevice::cacheDir() const {
    const QString path = appDataDir().filePath(QStringLiteral("android_cache/") + cacheFolderName());
    QDir().mkpath(path);
    return QDir(path);
}

void AndroidDevice::parseDeviceInfo(const QString& description) {
    static const QRegularExpression pair(QStringLiteral("([^=;]+)=([^=;]+);?"));
    for (auto it = pair.globalMatch(description); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1);
        const QString value = m.captured(2);
        if (key == QLatin1String("version"))
            appVersion = value.toInt();
        else if (key == QLatin1String("model"))
            model = value;
        else if (key == QLatin1String("manufacturer"))
            manufacturer = value;
        else if (key == QLatin1String("imei"))
            imei = value;
        else if (key == QLatin1String("uid"))
            uid = value;
        else if (key == QLatin1String("sdk"))
            sdk = value;
        else if (key == QLatin1String("mmc"))
            mmc = value;
    }
}

QTcpSocket* AndroidDevice::openService(const QString& url, int timeoutMs) const {
    return wifi ? openServiceOverWifi(url, timeoutMs, nullptr) : openServiceOverUsb(url, timeoutMs, nullptr);
}

QTcpSocket* AndroidDevice::openServiceOverUsb(const QString& url, int timeoutMs, QObject* parent) const {
    const int port = servicePort(url);
    Adb adb;
    adb.am(serial, QStringLiteral("broadcast"), QString::fromLatin1(kReceiver), {}, url, {}, {});
    auto socket = std::make_unique<ForwardedSocket>(serial, port, parent);
    adb.forward(serial, port, port);
    socket->setForwarded();

    QElapsedTimer started;
    started.start();
    for (;;) {
        if (started.elapsed() > timeoutMs)
            fail(QStringLiteral("start %1 failed.").arg(url));
        socket->abort();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port), QIODevice::ReadWrite);
        if (waitConnected(socket.get(), kUsbAttemptMs)) {
            try {
                simpleprotocol::expectCommand(socket.get(), QStringLiteral("$ready:"), kUsbAttemptMs);
                socket->setParent(parent);
                return socket.release();
            } catch (const simpleprotocol::SocketDataTransferException&) {
                // The app is still starting: adb closed the forwarded connection.
                qDebug("connect %s failed, try again...", qUtf8Printable(url));
            }
        }
        CancelScope::sleep(kUsbRetryPauseMs);
    }
}

QTcpSocket* AndroidDevice::openServiceOverWifi(const QString& url, int timeoutMs, QObject* parent) const {
    const int servicePortNumber = servicePort(url);
    QString reply;
    {
        QTcpSocket control;
        control.connectToHost(host, quint16(port), QIODevice::ReadWrite);
        if (!waitConnected(&control, kOpenTimeoutMs))
            fail(QStringLiteral("can not connect %1:%2.").arg(host).arg(port));
        simpleprotocol::sendCommand(&control, url, QString(), true, timeoutMs);
        reply = simpleprotocol::readCommand(&control, timeoutMs);
        control.disconnectFromHost();
    }
    if (reply.startsWith(QLatin1Char('0')))
        fail(QStringLiteral("start %1 failed.%2").arg(url, simpleprotocol::decodeField(reply.mid(1))));

    auto socket = std::make_unique<QTcpSocket>(parent);
    socket->connectToHost(host, quint16(servicePortNumber), QIODevice::ReadWrite);
    if (!waitConnected(socket.get(), timeoutMs))
        fail(QStringLiteral("connec %1 failed.").arg(url));
    simpleprotocol::expectCommand(socket.get(), QStringLiteral("$ready:"), timeoutMs);
    return socket.release();
}
