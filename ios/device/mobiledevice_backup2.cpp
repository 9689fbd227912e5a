/*
 * Wraps the mobilebackup2 service on top of the device-link helpers. mobiledevice_backup2_start
 * opens the service and runs the link's version exchange. Requests are dictionaries that carry a
 * MessageName and are sent as process messages. A reply is accepted only when its MessageName is
 * "Response", and its ErrorCode becomes the caller's code. The version exchange, the cloud-backup
 * switch and the backup request are built from these pieces.
 */
#include "mobiledevice_backup2.h"

#include "ServiceConnection.h"
#include "mobiledevice.h"
#include "mobiledevice_link.h"
#include "mobiledevice_socket.h"

#include <QDebug>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

CFType str(const QString& s) { return CFType::fromString(s); }

}  // namespace

void mobiledevice_backup2_start(const QString& device, std::unique_ptr<ServiceConnection>& connection) {
    connection = mobiledevice_start_service(device, "com.apple.mobilebackup2");
    mobiledevice_link_sc_version_exchange(*connection);
}

void mobiledevice_backup2_receive_message(ServiceConnection& connection, CFType& message, QString& name) {
    // The empty CFType is passed where the link helper takes an expected value.
    mobiledevice_link_sc_recv_dlmessaeg(connection, message, name, CFType());
}

CFType mobiledevice_backup2_send_message(ServiceConnection& connection, const QString& name, CFType& dictionary) {
    // Overwrites any MessageName the caller's dictionary already holds; the caller's dictionary is
    // changed.
    dictionary.set(QStringLiteral("MessageName"), str(name));
    return mobiledevice_link_sc_send_process_message(connection, dictionary);
}

CFType mobiledevice_backup2_send_status_response(ServiceConnection& connection, int code, const QString& text,
                                                 const CFType& dictionary) {
    // An empty text or dictionary is replaced by this placeholder string, so the array always has
    // four entries.
    const CFType empty = str(QString::fromLatin1(kEmptyParameterString));
    CFType message = CFType::newArray();
    message.append(str(QStringLiteral("DLMessageStatusResponse")))
        .append(CFType::fromInt(code))
        .append(text.isEmpty() ? empty : str(text))
        .append(dictionary.isEmpty() ? empty : dictionary);
    mobiledevice_sendmsg(connection, message, true, kDeviceMessageTimeoutMs);
    return message.deepCopy();
}

CFType mobiledevice_backup2_receive_response(ServiceConnection& connection, int& errorCode, const CFType& request,
                                             CFType* whole) {
    CFType message;
    const CFType response = mobiledevice_link_sc_recv_process_message(connection, request, &message);
    // Anything other than a "Response" message throws, with the reply's text appended.
    if (response.value(QStringLiteral("MessageName")).toString() != QLatin1String("Response"))
        fail(QStringLiteral("Did not receive a message(\"Message Name\" is \"Response\").\n") +
             mobiledevice_reply_text(response));
    // A reply without an ErrorCode counts as 0.
    errorCode = response.value(QStringLiteral("ErrorCode")).toInt(0);
    if (whole)
        *whole = message;
    return response;
}

CFType mobiledevice_backup2_send_request(ServiceConnection& connection, const QString& name, const QString& target,
                                         const QString& source, const CFType& options) {
    CFType request = CFType::newDictionary();
    // Hello is the one request sent without a TargetIdentifier.
    if (name != QLatin1String("Hello"))
        request.set(QStringLiteral("TargetIdentifier"), str(target));
    if (!source.isEmpty())
        request.set(QStringLiteral("SourceIdentifier"), str(source));
    // Empty options add no Options key. Password is copied to the top level only for Unback, and
    // CloudBackupState only for EnableCloudBackup.
    if (!options.isEmpty()) {
        request.set(QStringLiteral("Options"), options);
        const CFType password = options.value(QStringLiteral("Password"));
        if (name == QLatin1String("Unback") && !password.isEmpty())
            request.set(QStringLiteral("Password"), password);
        const CFType cloud = options.value(QStringLiteral("CloudBackupState"));
        if (name == QLatin1String("EnableCloudBackup") && !cloud.isEmpty())
            request.set(QStringLiteral("CloudBackupState"), cloud);
    }
    return mobiledevice_backup2_send_message(connection, name, request);
}

void mobiledevice_backup2_set_cloud_backup(ServiceConnection& connection, const QString& udid, bool enable) {
    qDebug("Set EnableCloudBackup: %d", enable ? 1 : 0);
    CFType options = CFType::newDictionary();
    options.set(QStringLiteral("CloudBackupState"), CFType::fromBool(enable));
    // The same UDID is sent as both target and source.
    const CFType sent = mobiledevice_backup2_send_request(connection, QStringLiteral("EnableCloudBackup"), udid, udid, options);
    int code = 0;
    mobiledevice_backup2_receive_response(connection, code, sent);
    if (code != 0)
        fail(QStringLiteral("Set EnableCloudBackup error code: %1").arg(code));
}

void mobiledevice_backup2_request_backup(ServiceConnection& connection, const QString& udid, bool full) {
    qDebug("Requesting backup from device, %s", full ? "Full backup mode" : "Incremental backup mode");
    // An incremental backup sends an empty CFType, so the request has no Options. No response is
    // read here.
    CFType options;
    if (full) {
        options = CFType::newDictionary();
        options.set(QStringLiteral("ForceFullBackup"), CFType::fromBool(true));
    }
    mobiledevice_backup2_send_request(connection, QStringLiteral("Backup"), udid, udid, options);
}

double mobiledevice_backup2_version_exchange(ServiceConnection& connection, const QList<double>& versions) {
    CFType list = CFType::newArray();
    for (double v : versions)
        list.append(CFType::fromDouble(v));
    CFType hello = CFType::newDictionary();
    hello.set(QStringLiteral("SupportedProtocolVersions"), list);
    const CFType sent = mobiledevice_backup2_send_message(connection, QStringLiteral("Hello"), hello);
    int code = 0;
    const CFType response = mobiledevice_backup2_receive_response(connection, code, sent);
    // Code 1 has its own message; any other nonzero code gets the generic one.
    if (code == 1)
        fail(QStringLiteral("mobiledevice_backup2_version_exchange: MOBILEBACKUP2_E_NO_COMMON_VERSION"));
    if (code != 0)
        fail(QStringLiteral("mobiledevice_backup2_version_exchange: MOBILEBACKUP2_E_REPLY_NOT_OK"));
    // A reply without ProtocolVersion yields 0.0.
    return response.value(QStringLiteral("ProtocolVersion")).toDouble(0.0);
}
