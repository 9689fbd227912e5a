#pragma once
// One iOS device, connected or offline, passed around by value: the device
// tree node holds it, pages and workers keep pointers to or copies of it.
// Copies share the backup manifest.
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <array>

class BackupManifest;

class IOSDevice {
public:
    // Slots of lastLoad, one per kind a page loads from the device.
    enum LoadSlot { Contacts = 0, Messages = 1, Calls = 2, Voicemail = 3, Calendars = 4, Notes = 5, Bookmarks = 6,
                    Recordings = 7, Playlists = 8 };

    // The lockdown keys read on arrival, in the order they are read.
    static const QStringList& lockdownKeys();

    // Reads the arriving device's lockdown values (default domain) in one
    // session into a new record whose device is udid; a missing value gives
    // an empty text. Throws std::runtime_error with the session's error text
    // when the device cannot be reached. Any thread.
    static IOSDevice fromLockdown(const QString& udid);

    QString offlineFolder;  // the folder under "virtual_ios"; empty when connected
    QString deviceName;  // "DeviceName"
    QString productType;  // "ProductType", such as "iPhone5,2"
    QString productVersion;  // "ProductVersion", such as "7.0.4"
    QString serialNumber;  // "SerialNumber"
    QString uniqueDeviceId;  // "UniqueDeviceID"; names the cache folder
    // The UDID the arrival notification named: what the mobiledevice_*
    // operations take and what a departure is matched by. Empty offline.
    QString device;
    QString imei;  // "InternationalMobileEquipmentIdentity"
    QString mobileCountryCode;  // "MobileSubscriberCountryCode"
    QSharedPointer<BackupManifest> backupManifest;  // made by the pages on first use
    std::array<QDateTime, 9> lastLoad;  // one per data kind, null at first
    // Shared by the pages that work from one full device backup (messages,
    // call history, voicemail): when the backup was made and when its
    // manifest was read; null until then.
    QDateTime backupTime;
    QDateTime manifestTime;

    bool isConnected() const { return !device.isEmpty(); }
    // "ios_cache/<uniqueDeviceId>" under the data root, created when missing
    // (a failure shows later, when files are written there). Path characters
    // in the id are dropped, so the folder is always inside "ios_cache".
    QDir cacheDir() const;
    // The marketing name of productType, else productType itself.
    QString modelName() const;
    // The numbers of productVersion: "7.0.4" -> [7, 0, 4]; "" -> [].
    QList<int> versionNumbers() const;
};
