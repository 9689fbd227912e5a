#pragma once
// The client of the device's synchronisation service "com.apple.mobilesync":
// one session per data class over DeviceLink. A load starts the session and
// pulls every record; a send starts it with a ping, pushes changes (their new
// device ids come back) and finishes it. Nothing here closes the connection:
// the caller does, on success and failure alike.
//
// Every call runs on the caller's thread and throws std::runtime_error on a
// failure; a reply of the wrong name throws "invalid feedback after send
// <request>.\n<reply>" with the reply as (escaped, shortened) XML.
#include "CFType.h"
#include "SyncDataClass.h"

#include <QList>
#include <QString>

#include <memory>

class ServiceConnection;

// Writes {"DisableTethered": disableTethered} into the lockdown domain
// "com.apple.mobile.tethered_sync" under shortName ("Contacts", "Calendars",
// "Bookmarks", "Notes"). The device library's code, 0 on success; throws
// only when no session can be opened.
int mobiledevice_sync_set_tethered(const QString& device, const QString& shortName, bool disableTethered);
// Starts the service into connection (set before the handshake, so that the
// caller holds it whatever fails next), runs the DeviceLink handshake and
// announces the data class; with ping, then sends one "DLMessagePing".
void mobiledevice_sync_start(const QString& device, const SyncDataClass& dataClass,
                             std::unique_ptr<ServiceConnection>& connection, bool ping);
// Every records dictionary the device sends, one per batch, each an
// independent copy; each batch is acknowledged. Throws the integer -1 between
// replies once the thread's ServiceAbort was triggered.
QList<CFType> mobiledevice_sync_get_all_records(ServiceConnection& connection, const SyncDataClass& dataClass);
// Sends records (id -> record dictionary, or the empty-parameter string) and
// returns the device's map from the ids sent to the ids it assigned (an
// empty dictionary when it sent none).
CFType mobiledevice_sync_send_changes(ServiceConnection& connection, const CFType& records,
                                      const SyncDataClass& dataClass, const CFType& actions);
// Ends a send session; the device's answer may take up to an hour and is not looked at.
void mobiledevice_sync_finish(ServiceConnection& connection, const SyncDataClass& dataClass);
void mobiledevice_sync_clear_all_records(ServiceConnection& connection, const SyncDataClass& dataClass);
