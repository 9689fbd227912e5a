/*
 * Runs a scripted sync device. FakeSyncDevice holds the script behind a mutex, along with a shared
 * change counter, the stall and the message log. Each FakeSyncService session takes a snapshot of
 * that script, performs the DeviceLink handshake, and then loops: it reads a message, logs it and
 * answers by name. Record batches go out one at a time, each waiting for its acknowledgement,
 * before the device says it is ready to receive. Received change sets are answered with a remap of
 * their ids, unless the configured count injects a cancel instead.
 */
#include "FakeSyncService.h"

#include "FakeDeviceLink.h"
#include "FakeServicePeer.h"

using fakedevicelink::message;
using fakedevicelink::nameOf;
using fakedevicelink::str;

namespace {

// Replaces every batch, both in batches and in each data class's list, with its deepCopy, so the
// stored script does not share those values with the caller's.
FakeSyncScript copyOf(const FakeSyncScript& s) {
    FakeSyncScript out = s;
    const auto copy = [](const QList<CFType>& batches) {
        QList<CFType> copied;
        for (const CFType& b : batches)
            copied.append(b.deepCopy());
        return copied;
    };
    out.batches = copy(s.batches);
    for (auto it = out.classBatches.begin(); it != out.classBatches.end(); ++it)
        *it = copy(*it);
    return out;
}

}  // namespace

void FakeSyncDevice::setScript(const FakeSyncScript& script) {
    std::lock_guard lock(mutex_);
    script_ = copyOf(script);
}

FakeSyncScript FakeSyncDevice::script() const {
    // The batches were copied in by setScript and are only read from then
    // on, so sessions share them instead of copying every record again.
    std::lock_guard lock(mutex_);
    return script_;
}

void FakeSyncService::serve(FakeServicePeer& peer) {
    const FakeSyncScript script = device_->script();
    if (!fakedevicelink::handshake(peer, script.readyFirst, script.readyAnswer))
        return;
    for (;;) {
        bool binary = false;
        const CFType m = peer.readMessage(&binary);
        if (m.isEmpty())
            return;
        device_->record(m);
        const QString name = nameOf(m);
        // Element 1 of a sync message is its data class, and every answer below echoes it back.
        const CFType dataClass = m.at(1);
        // The stall check comes after logging, so a message that is met with silence still appears
        // in the device's record.
        if (name == script.stallAt && device_->stall.stallIfArmed(peer))
            return;
        bool ok = true;
        if (name == QLatin1String("SDMessageSyncDataClassWithDevice")) {
            ok = peer.writeMessage(message({str(script.dataClassAnswer), dataClass, str(QStringLiteral("---")),
                                            m.at(3), CFType::fromInt(106),
                                            str(QStringLiteral("___EmptyParameterString___"))}));
        } else if (name == QLatin1String("SDMessageGetAllRecordsFromDevice")) {
            // A data class with its own entry in classBatches uses that entry. Any other class
            // falls back to batches; if that is empty, the device goes straight to
            // ready-to-receive.
            const QList<CFType> batches = script.classBatches.value(dataClass.toString(), script.batches);
            for (qsizetype i = 0; ok && i < batches.size(); ++i) {
                // The last element tells whether more batches follow: with three batches the flags
                // are true, true, false.
                ok = peer.writeMessage(message({str(QStringLiteral("SDMessageProcessChanges")), dataClass,
                                                batches[i], CFType::fromBool(i + 1 < batches.size())}),
                                       true);  // a device sends its records as binary property lists
                const CFType ack = peer.readMessage();
                if (ack.isEmpty())
                    return;
                device_->record(ack);
                if (nameOf(ack) == script.stallAt && device_->stall.stallIfArmed(peer))
                    return;
                // Any reply other than the expected acknowledgement stops further batches and
                // skips the ready message, and the session then ends.
                ok = ok && nameOf(ack) == QLatin1String("SDMessageAcknowledgeChangesFromDevice");
            }
            ok = ok && peer.writeMessage(message({str(QStringLiteral("SDMessageDeviceReadyToReceiveChanges")), dataClass}));
        } else if (name == QLatin1String("SDMessageProcessChanges")) {
            // The counter spans all sessions of this device. With failProcessChangesAt 2, the
            // second change set received overall gets the cancel. A value of 0 never matches,
            // because counting starts at 1.
            if (device_->countProcessChanges() == script.failProcessChangesAt) {
                peer.writeMessage(message({str(QStringLiteral("SDMessageCancelSession")), dataClass,
                                           str(QStringLiteral("injected failure"))}));
                return;
            }
            CFType map = CFType::newDictionary();
            const CFType records = m.at(2);
            for (const CFType& key : records.keys()) {
                const QString sent = key.toString();
                // Without a remap function and with the default prefix, a sent id "abc" maps to
                // "device-abc". An empty result drops that id from the map.
                const QString assigned = script.remap ? script.remap(sent) : script.remapPrefix + sent;
                if (!assigned.isEmpty())
                    map.set(sent, str(assigned));
            }
            ok = peer.writeMessage(message({str(script.remapAnswer), dataClass, map}));
        } else if (name == QLatin1String("SDMessageFinishSessionOnDevice")) {
            ok = peer.writeMessage(message({str(QStringLiteral("SDMessageFinishSessionOnComputer")), dataClass}));
        } else if (name == QLatin1String("SDMessageClearAllRecordsOnDevice")) {
            ok = peer.writeMessage(message({str(QStringLiteral("SDMessageDeviceWillClearAllRecords")), dataClass}));
        }
        // "DLMessagePing" and anything else get no answer.
        if (!ok)
            return;
    }
}
