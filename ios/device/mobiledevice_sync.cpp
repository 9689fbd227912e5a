#include "mobiledevice_sync.h"

#include "ServiceAbort.h"
#include "ServiceConnection.h"
#include "mobiledevice.h"
#include "mobiledevice_link.h"
#include "mobiledevice_socket.h"

#include <stdexcept>

namespace {

CFType str(const QString& s) { return CFType::fromString(s); }
CFType str(const char* s) { return CFType::fromString(QString::fromLatin1(s)); }

CFType array(std::initializer_list<CFType> elements) {
    CFType a = CFType::newArray();
    for (const CFType& e : elements)
        a.append(e);
    return a;
}

// Sends request as XML and receives the answer, waiting up to bodyTimeoutMs for its body.
CFType exchange(ServiceConnection& c, const CFType& request, int bodyTimeoutMs = kDeviceMessageTimeoutMs) {
    mobiledevice_sendmsg(c, request, false, kDeviceMessageTimeoutMs);
    return mobiledevice_recmsg(c, request, bodyTimeoutMs);
}

void expectName(const CFType& reply, const char* name, const char* request) {
    if (mobiledevice_link_message_name(reply) != QLatin1String(name))
        throw std::runtime_error(QStringLiteral("invalid feedback after send %1.\n%2")
                                     .arg(QLatin1String(request), mobiledevice_reply_text(reply))
                                     .toUtf8()
                                     .toStdString());
}

}  // namespace

int mobiledevice_sync_set_tethered(const QString& device, const QString& shortName, bool disableTethered) {
    CFType value = CFType::newDictionary();
    value.set(QStringLiteral("DisableTethered"), CFType::fromBool(disableTethered));
    return mobiledevice_set_value(device, QStringLiteral("com.apple.mobile.tethered_sync"), shortName, value);
}

void mobiledevice_sync_start(const QString& device, const SyncDataClass& dataClass,
                             std::unique_ptr<ServiceConnection>& connection, bool ping) {
    connection = mobiledevice_start_service(device, "com.apple.mobilesync");
    mobiledevice_link_sc_version_exchange(*connection);
    const CFType reply = exchange(*connection, array({str("SDMessageSyncDataClassWithDevice"), str(dataClass.dataClass),
                                                     str(dataClass.deviceAnchor), str(dataClass.computerAnchor),
                                                     CFType::fromInt(106)}));
    expectName(reply, "SDMessageSyncDataClassWithComputer", "SDMessageSyncDataClassWithDevice");
    if (ping)
        mobiledevice_sendmsg(*connection, array({str("DLMessagePing"), str("Preparing to get changes for device")}),
                             false, kDeviceMessageTimeoutMs);
}

QList<CFType> mobiledevice_sync_get_all_records(ServiceConnection& connection, const SyncDataClass& dataClass) {
    QList<CFType> batches;
    CFType request = array({str("SDMessageGetAllRecordsFromDevice"), str(dataClass.dataClass)});
    for (;;) {
        ServiceAbort::check();  // between replies: a slow device's next batch is not waited for
        const CFType reply = exchange(connection, request);
        const QString name = mobiledevice_link_message_name(reply);
        if (name == QLatin1String("SDMessageDeviceReadyToReceiveChanges"))
            return batches;
        expectName(reply, "SDMessageProcessChanges", "SDMessageGetAllRecordsFromDevice");
        if (const CFType records = reply.at(2); records.isDictionary())
            batches.append(records);  // keeps its message alive: no copy of a large batch
        request = array({str("SDMessageAcknowledgeChangesFromDevice"), str(dataClass.dataClass)});
    }
}

CFType mobiledevice_sync_send_changes(ServiceConnection& connection, const CFType& records,
                                      const SyncDataClass& dataClass, const CFType& actions) {
    const CFType reply = exchange(connection, array({str("SDMessageProcessChanges"), str(dataClass.dataClass), records,
                                                    CFType::fromBool(false), actions}));
    expectName(reply, "SDMessageRemapRecordIdentifiers", "SDMessageProcessChanges");
    const CFType map = reply.at(2);
    return map.isDictionary() ? map.deepCopy() : CFType::newDictionary();
}

void mobiledevice_sync_finish(ServiceConnection& connection, const SyncDataClass& dataClass) {
    exchange(connection, array({str("SDMessageFinishSessionOnDevice"), str(dataClass.dataClass)}),
             kDeviceLongReplyTimeoutMs);
}

void mobiledevice_sync_clear_all_records(ServiceConnection& connection, const SyncDataClass& dataClass) {
    const CFType reply = exchange(connection, array({str("SDMessageClearAllRecordsOnDevice"), str(dataClass.dataClass),
                                                    str(kEmptyParameterString)}));
    expectName(reply, "SDMessageDeviceWillClearAllRecords", "SDMessageClearAllRecordsOnDevice");
}
