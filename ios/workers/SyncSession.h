#pragma once
// One session with the device's synchronisation service for one data class
// ("com.apple.Contacts", ...), in the two orders the workers use it:
//   load:    loadAll() — tethered sync allowed, all records pulled, closed;
//   restore: send() as often as needed (the first starts the session with a
//            ping), then finish().
// The service connection belongs to the session and is closed by finish(),
// loadAll() or the destructor, so a failure anywhere never leaves it open.
#include "ios/device/CFType.h"
#include "ios/device/SyncDataClass.h"

#include <QList>
#include <QString>

#include <memory>

class ServiceConnection;

class SyncSession {
public:
    // shortName: "Contacts", "Calendars", "Bookmarks" or "Notes".
    SyncSession(const QString& device, const QString& shortName);
    ~SyncSession();
    SyncSession(const SyncSession&) = delete;
    SyncSession& operator=(const SyncSession&) = delete;

    // Every records dictionary of the device, one per batch, in arrival order.
    QList<CFType> loadAll();
    // Sends one records dictionary (id -> record, or the deletion text) and
    // returns the device's remap dictionary (sent id -> device id).
    CFType send(const CFType& records);
    // Ends a session that send() started and closes it; nothing when none is open.
    void finish();
    bool isOpen() const { return connection_ != nullptr; }

    // The value that asks the device to delete the record under its key,
    // also the actions argument of every send.
    static CFType deletion();

private:
    void close();

    QString device_;
    QString shortName_;
    SyncDataClass dataClass_;
    std::unique_ptr<ServiceConnection> connection_;
};
