#pragma once
// The summary of a backup folder's "Manifest.plist". Fields are named after
// the property-list keys they come from.
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct BackupInfo {
    QString UniqueDeviceID;
    QString DeviceName;
    QDateTime Date;  // time of the backup
    QString ProductType;
    QString ProductVersion;
    QString SerialNumber;
    bool IsEncrypted = false;
    QByteArray keyBagBytes;  // raw "BackupKeyBag"
};
