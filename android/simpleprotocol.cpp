#include "simpleprotocol.h"

#include "CancelScope.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMutex>
#include <QTime>

#include <algorithm>

namespace simpleprotocol {
namespace {

// Bytes a writer may leave queued in the socket before it waits for them to
// drain, so that a long run of unflushed lines cannot grow without bound.
constexpr qint64 kMaxQueuedBytes = 4 << 20;
// An "$error:" report to a peer never waits longer than this.
constexpr int kErrorReportMs = 5000;

QByteArray utf8(const QString& s) { return s.toUtf8(); }

QString errorText(QIODevice* device) {
    const QString text = device->errorString();
    return text.isEmpty() ? QStringLiteral("connection failed") : text;
}

int nextSlice(const QDeadlineTimer& deadline) {
    if (deadline.isForever())
        return CancelScope::kSliceMs;
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, CancelScope::kSliceMs));
}

QDeadlineTimer deadlineFor(int timeoutMs) {
    return timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
}

// A slice that ended without progress on a still connected socket is a time-out
// slice; anything else (closed, failed, not a socket) ends the wait for good.
bool stillWaiting(QIODevice* device) {
    auto* socket = qobject_cast<QAbstractSocket*>(device);
    return socket && socket->state() == QAbstractSocket::ConnectedState &&
           socket->error() == QAbstractSocket::SocketTimeoutError;
}

void waitReadable(QIODevice* device, int timeoutMs) {
    const QDeadlineTimer deadline = deadlineFor(timeoutMs);
    for (;;) {
        CancelScope::check();
        if (device->waitForReadyRead(nextSlice(deadline)) || device->bytesAvailable() > 0)
            return;
        if (!stillWaiting(device) || deadline.hasExpired())
            throw SocketDataTransferException(errorText(device));
    }
}

void waitDrained(QIODevice* device, qint64 allowed, int timeoutMs) {
    const QDeadlineTimer deadline = deadlineFor(timeoutMs);
    while (device->bytesToWrite() > allowed) {
        CancelScope::check();
        if (device->waitForBytesWritten(nextSlice(deadline)))
            continue;
        if (device->bytesToWrite() <= allowed)
            return;
        if (!stillWaiting(device) || deadline.hasExpired())
            throw SocketDataTransferException(errorText(device));
    }
}

QMutex& portMutex() {
    static QMutex m;
    return m;
}
int& portCounter() {
    static int counter = 1;
    return counter;
}
std::function<int()>& portPicker() {
    static std::function<int()> picker;
    return picker;
}

}  // namespace

SocketDataTransferException::SocketDataTransferException(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

RemoteException::RemoteException(const QString& message) : std::runtime_error(message.toUtf8().toStdString()) {}

LocalException::LocalException(QIODevice* peer, const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {
    // The peer learns why we stop even when the job is being cancelled.
    CancelScope uncancellable(nullptr);
    sendCommand(peer, QStringLiteral("$error:"), encodeField(message), true, kErrorReportMs);
}

QString readLine(QIODevice* device, int timeoutMs, qsizetype maxBytes) {
    return QString::fromLatin1(readLineBytes(device, timeoutMs, maxBytes));
}

QByteArray readLineBytes(QIODevice* device, int timeoutMs, qsizetype maxBytes) {
    // Every byte before the "\n" counts, dropped "\r" included, so that a peer
    // cannot hold the reader forever with a line that never grows.
    const auto tooLong = [maxBytes] {
        return SocketDataTransferException(QStringLiteral("line over %1 bytes").arg(maxBytes));
    };
    QByteArray line;
    for (;;) {
        // What the device holds, up to and with the next "\n", in pieces that
        // grow with the line and never reach more than one byte past the limit.
        const qsizetype at = line.size();
        const qint64 want = std::min<qint64>(std::max<qsizetype>(at, 256), qint64(maxBytes) + 2 - at);
        line.resize(at + want + 1);  // readLine adds a NUL
        const qint64 n = device->readLine(line.data() + at, want + 1);
        line.resize(at + std::max<qint64>(n, 0));
        if (line.endsWith('\n')) {
            line.chop(1);
            if (line.size() > maxBytes)
                throw tooLong();
            line.removeIf([](char c) { return c == '\r'; });
            return line;
        }
        if (line.size() > maxBytes)
            throw tooLong();
        if (n <= 0)
            waitReadable(device, timeoutMs);
    }
}

void readFully(QIODevice* device, char* buffer, qint64 length, int timeoutMs) {
    qint64 done = 0;
    while (done < length) {
        const qint64 n = device->read(buffer + done, length - done);
        if (n < 0)
            throw SocketDataTransferException(errorText(device));
        if (n == 0) {
            waitReadable(device, timeoutMs);
            continue;
        }
        done += n;
    }
}

void writeAll(QIODevice* device, const char* data, qint64 length, bool flush, int timeoutMs) {
    if (length <= 0)
        return;
    qint64 done = 0;
    while (done < length) {
        CancelScope::check();
        const qint64 n = device->write(data + done, length - done);
        if (n < 0)
            throw SocketDataTransferException(errorText(device));
        if (n == 0)
            waitDrained(device, 0, timeoutMs);
        done += n;
    }
    // A socket's flush() only tries once and reports "nothing sent" when the
    // system's buffer is full; waiting for the queue to drain is what we mean.
    waitDrained(device, flush ? 0 : kMaxQueuedBytes, timeoutMs);
}

void writeString(QIODevice* device, const QString& text, bool flush, int timeoutMs) {
    const QByteArray bytes = utf8(text);
    writeAll(device, bytes.constData(), bytes.size(), flush, timeoutMs);
}

void sendCommand(QIODevice* device, const QString& command, const QString& argument, bool flush, int timeoutMs) {
    if (!isLineSafe(command) || !isLineSafe(argument))
        throw std::invalid_argument(
            QStringLiteral("a text holding a line break or NUL cannot be sent: %1").arg(command).toUtf8().toStdString());
    writeString(device, command + argument + QLatin1Char('\n'), flush, timeoutMs);
}

QString readCommand(QIODevice* device, int timeoutMs, qsizetype maxBytes) {
    return QString::fromLatin1(readCommandBytes(device, timeoutMs, maxBytes));
}

QByteArray readCommandBytes(QIODevice* device, int timeoutMs, qsizetype maxBytes) {
    const QByteArray line = readLineBytes(device, timeoutMs, maxBytes);
    if (line.isEmpty())
        throw SocketDataTransferException(QStringLiteral("Null command."));
    static const QByteArray error = QByteArrayLiteral("$error:");
    if (line.startsWith(error))
        throw RemoteException(decodeField(QString::fromLatin1(line.mid(error.size()))));
    return line;
}

QString expectCommand(QIODevice* device, const QString& prefix, int timeoutMs) {
    const QString line = readCommand(device, timeoutMs);
    if (!line.startsWith(prefix))
        throw LocalException(device, QStringLiteral("invalid feedback [%1], must be [%2]").arg(line, prefix));
    return line;
}

qint64 blockSize(QIODevice* device, const QString& blockLine) {
    static const QString prefix = QStringLiteral("$block:");
    bool ok = false;
    const qint64 n = blockLine.startsWith(prefix) ? blockLine.mid(prefix.size()).toLongLong(&ok) : 0;
    if (!ok || n <= 0 || n > kMaxBlockBytes)
        throw LocalException(device,
                             QStringLiteral("invalid block size [%1], must be 1 to %2").arg(blockLine).arg(kMaxBlockBytes));
    return n;
}

bool isLineSafe(const QString& text) {
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

QString encodeField(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

QString decodeField(const QString& field) { return QString::fromUtf8(QByteArray::fromBase64(field.toLatin1())); }

int localPortAt(int minute, int second) {
    QMutexLocker lock(&portMutex());
    int& counter = portCounter();
    if (counter % 100 == 0)
        counter = 1;
    return (minute % 4 + 1) * 10000 + second * 100 + counter++;
}

int nextLocalPort() {
    {
        QMutexLocker lock(&portMutex());
        if (portPicker())
            return portPicker()();
    }
    const QTime now = QTime::currentTime();
    return localPortAt(now.minute(), now.second());
}

}  // namespace simpleprotocol

namespace simpleprotocol_testing {
void setPortCounter(int value) {
    QMutexLocker lock(&simpleprotocol::portMutex());
    simpleprotocol::portCounter() = value;
}
void setPortPicker(std::function<int()> picker) {
    QMutexLocker lock(&simpleprotocol::portMutex());
    simpleprotocol::portPicker() = std::move(picker);
}
}  // namespace simpleprotocol_testing
