#include "mobiledevice_file_relay.h"

#include "CFType.h"
#include "ServiceConnection.h"
#include "mobiledevice.h"
#include "mobiledevice_socket.h"

#include <stdexcept>

std::unique_ptr<ServiceConnection> mobiledevice_file_relay_start(const QString& device) {
    return mobiledevice_start_service(device, "com.apple.mobile.file_relay");
}

void mobiledevice_file_relay_request(ServiceConnection& connection, const QStringList& sources) {
    CFType list = CFType::newArray();
    for (const QString& s : sources)
        list.append(CFType::fromString(s));
    CFType request = CFType::newDictionary();
    request.set(QStringLiteral("Sources"), list);
    mobiledevice_sendmsg(connection, request, false, kDeviceMessageTimeoutMs);
    const CFType reply = mobiledevice_recmsg(connection, request, kDeviceLongReplyTimeoutMs);
    if (reply.value(QStringLiteral("Status")).toString().compare(QLatin1String("Acknowledged"), Qt::CaseInsensitive) != 0)
        throw std::runtime_error(
            (QStringLiteral("invalid feedback.\n") + mobiledevice_reply_text(reply)).toUtf8().toStdString());
}
