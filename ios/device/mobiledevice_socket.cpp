#include "mobiledevice_socket.h"

#include "PlistBounds.h"
#include "ServiceAbort.h"
#include "ServiceConnection.h"

#include <QDeadlineTimer>
#include <QtEndian>

#include <stdexcept>

namespace {

// "\n" and the message as XML, cut to 800 characters; nothing for an empty message.
QString quoted(const CFType& message) {
    if (message.isEmpty())
        return {};
    return QLatin1Char('\n') + QString::fromUtf8(message.toPlistData(CFType::XmlFormat)).left(800);
}

// One value of a reply as a line of text: a container by its size only, so
// that the text of a reply costs one level however deep it nests.
QString shallowText(const CFType& value) {
    if (value.isEmpty())
        return QStringLiteral("nothing");
    if (value.isDictionary())
        return QStringLiteral("{%1 entries}").arg(value.dictionaryCount());
    if (value.isArray())
        return QStringLiteral("[%1 items]").arg(value.arrayCount());
    if (value.isString())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.isData())
        return QStringLiteral("<%1 bytes>").arg(value.dataLength());
    if (value.isBoolean())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toDisplayString();
}

// A connection shut down by the thread's ServiceAbort fails as a cancel.
[[noreturn]] void fail(const QString& text) {
    ServiceAbort::check();
    throw std::runtime_error(text.toUtf8().toStdString());
}

}  // namespace

int mobiledevice_socket_wait(ServiceConnection& connection, int timeoutMs, bool forReading) {
    return connection.wait(timeoutMs, forReading);
}

qint64 mobiledevice_send(ServiceConnection& connection, const char* data, qint64 length, int timeoutMs) {
    if (length < 1)
        return 0;
    connection.joinThreadAbort();
    QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    qint64 sent = 0;
    while (sent < length) {
        int wait = 0;  // without limit
        if (!deadline.isForever()) {
            wait = int(deadline.remainingTime());
            if (wait <= 0)
                break;
        }
        const qint64 n = connection.sendSome(data + sent, length - sent, wait);
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

qint64 mobiledevice_recv(ServiceConnection& connection, char* buffer, qint64 length, int timeoutMs) {
    connection.joinThreadAbort();
    qint64 got = 0;
    while (got < length) {
        const qint64 n = connection.receiveSome(buffer + got, length - got, timeoutMs);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

void mobiledevice_close_socket(ServiceConnection& connection) { connection.close(); }

void mobiledevice_sendmsg(ServiceConnection& connection, const CFType& message, bool binary, int timeoutMs) {
    const QByteArray body = message.toPlistData(binary ? CFType::BinaryFormat : CFType::XmlFormat);
    if (body.isEmpty())
        return;
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    if (mobiledevice_send(connection, length, 4, timeoutMs) < 4)
        fail(QStringLiteral("mobiledevice_sendmsg(msg-length) error.") + quoted(message));
    if (mobiledevice_send(connection, body.constData(), body.size(), timeoutMs) < body.size())
        fail(QStringLiteral("mobiledevice_sendmsg(msg) error.") + quoted(message));
}

CFType mobiledevice_recmsg(ServiceConnection& connection, const CFType& sentMessage, int timeoutMs) {
    char prefix[4];
    const qint64 got = mobiledevice_recv(connection, prefix, 4, kDeviceMessageTimeoutMs);
    if (got < 4)
        fail(QStringLiteral("mobiledevice_recmsg(msg-length) error, received length: %1.").arg(got) +
             quoted(sentMessage));
    const quint32 length = qFromBigEndian<quint32>(prefix);
    if (length > kMaxFrameBytes)
        fail(QStringLiteral("mobiledevice_recmsg(msg-length) error, message length %1 is over the limit of %2 bytes.")
                 .arg(length)
                 .arg(kMaxFrameBytes) +
             quoted(sentMessage));
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    const qint64 received = mobiledevice_recv(connection, body.data(), length, timeoutMs);
    if (received != qint64(length))
        fail(QStringLiteral("mobiledevice_recmsg(msg) error, received length: %1.").arg(received) +
             quoted(sentMessage));
    PlistBound refused = PlistBound::Within;
    CFType reply = CFType::fromPlistData(body, &refused, QStringLiteral("the device service ") + connection.serviceName());
    if (refused != PlistBound::Within)
        fail(QStringLiteral("mobiledevice_recmsg(msg) error: ") + plistBoundText(refused) + quoted(sentMessage));
    return reply;
}

QString mobiledevice_reply_text(const CFType& reply) {
    constexpr qsizetype kMaxText = 800;
    if (!reply.isDictionary() && !reply.isArray())
        return shallowText(reply).left(kMaxText);
    const bool dictionary = reply.isDictionary();
    QString text = dictionary ? QStringLiteral("{") : QStringLiteral("[");
    const auto add = [&text](const QString& entry) {
        if (text.size() > 1)
            text += QStringLiteral(", ");
        text += entry;
        return text.size() <= kMaxText;
    };
    if (dictionary) {
        for (const auto& [key, value] : reply.items())
            if (!add(QStringLiteral("\"%1\": %2").arg(key, shallowText(value))))
                break;
    } else {
        for (int i = 0; i < reply.arrayCount(); ++i)
            if (!add(shallowText(reply.at(i))))
                break;
    }
    text += dictionary ? QLatin1Char('}') : QLatin1Char(']');
    return text.left(kMaxText);
}
