#pragma once
// One installed user application of an iOS device.
#include <QString>

class IOSAppEntry {
public:
    QString identifier;  // "CFBundleIdentifier"
    QString name;  // "CFBundleName", or the identifier when that is empty
};
