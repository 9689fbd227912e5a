#include "mobiledevice_link.h"

#include "mobiledevice_socket.h"

#include <QDebug>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

CFType array(std::initializer_list<CFType> elements) {
    CFType a = CFType::newArray();
    for (const CFType& e : elements)
        a.append(e);
    return a;
}

CFType str(const char* s) { return CFType::fromString(QString::fromLatin1(s)); }

}  // namespace

QString mobiledevice_link_message_name(const CFType& message) {
    if (!message.isArray() || message.arrayCount() < 1)
        return {};
    return message.at(0).toString();
}

void mobiledevice_link_sc_version_exchange(ServiceConnection& connection) {
    const CFType first = mobiledevice_recmsg(connection, CFType(), kDeviceMessageTimeoutMs);
    if (mobiledevice_link_message_name(first) == QLatin1String("DLMessageDeviceReady"))
        return;
    // The device's version numbers are not examined, and none is sent back.
    const CFType reply = array({str("DLMessageVersionExchange"), str("DLVersionsOk")});
    mobiledevice_sendmsg(connection, reply, false, kDeviceMessageTimeoutMs);
    const CFType answer = mobiledevice_recmsg(connection, reply, kDeviceMessageTimeoutMs);
    if (mobiledevice_link_message_name(answer) != QLatin1String("DLMessageDeviceReady"))
        fail(QStringLiteral("invalid feedback after send DLMessageVersionExchange.\n") +
             mobiledevice_reply_text(answer));
}

CFType mobiledevice_link_sc_send_process_message(ServiceConnection& connection, const CFType& message) {
    const CFType sent = array({str("DLMessageProcessMessage"), message});
    mobiledevice_sendmsg(connection, sent, true, kDeviceMessageTimeoutMs);
    return sent.deepCopy();
}

void mobiledevice_link_sc_recv_dlmessaeg(ServiceConnection& connection, CFType& message, QString& name,
                                         const CFType& context) {
    const CFType received = mobiledevice_recmsg(connection, context, kDeviceMessageTimeoutMs);
    const QString n = mobiledevice_link_message_name(received);
    if (!n.startsWith(QLatin1String("DL"), Qt::CaseInsensitive)) {
        qDebug().noquote() << "mobiledevice_link_sc_recv_dlmessaeg recv invalid msg:"
                           << mobiledevice_reply_text(received);
        fail(QStringLiteral("Did not receive a DL* message as expected."));
    }
    message = received;
    name = n;
}

CFType mobiledevice_link_sc_recv_process_message(ServiceConnection& connection, const CFType& context,
                                                 CFType* whole) {
    CFType message;
    QString name;
    mobiledevice_link_sc_recv_dlmessaeg(connection, message, name, context);
    if (name != QLatin1String("DLMessageProcessMessage")) {
        qDebug().noquote() << "mobiledevice_link_sc_recv_process_message recv invalid msg:"
                           << mobiledevice_reply_text(message);
        fail(QStringLiteral("Did not receive DLMessageProcessMessage as expected."));
    }
    if (whole)
        *whole = message;
    return message.at(1).deepCopy();
}

void mobiledevice_link_sc_send_disconnect(ServiceConnection& connection, const QString& reason) {
    const CFType message = array({str("DLMessageDisconnect"),
                                  CFType::fromString(reason.isEmpty() ? QString::fromLatin1(kEmptyParameterString) : reason)});
    mobiledevice_sendmsg(connection, message, true, kDeviceMessageTimeoutMs);
}
