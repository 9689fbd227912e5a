#pragma once
// What every call of a synchronisation session needs: the data class
// ("com.apple.Contacts", ...), the device's anchor as last known ("---" for
// none) and the computer's anchor for this session.
#include <QString>

class SyncDataClass {
public:
    SyncDataClass() = default;
    SyncDataClass(const QString& dataClass, const QString& deviceAnchor, const QString& computerAnchor)
        : dataClass(dataClass), deviceAnchor(deviceAnchor), computerAnchor(computerAnchor) {}

    QString dataClass;
    QString deviceAnchor;
    QString computerAnchor;
};
