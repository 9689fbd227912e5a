#include "PageSource.h"

#include "android/AndroidDevice.h"
#include "ios/device/IOSDevice.h"
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/LocalDbSelForm.h"

PageSource::Kind PageSource::kind() const {
    switch (node_ ? node_->type : 0) {
    case NodeAndroidDevice:
        return Kind::Android;
    case NodeIOSDevice:
        return Kind::IOS;
    case NodeLocalDatabase:
        return Kind::LocalDb;
    default:
        return Kind::Other;
    }
}

AndroidDevice* PageSource::android() const {
    return kind() == Kind::Android ? &static_cast<_AndroidDeviceItemNode*>(node_)->device : nullptr;
}

IOSDevice* PageSource::ios() const {
    return kind() == Kind::IOS ? &static_cast<_IOSDeviceItemNode*>(node_)->device : nullptr;
}

bool PageSource::connected() const {
    if (AndroidDevice* phone = android())
        return phone->virtualFolder.isEmpty();
    if (IOSDevice* iphone = ios())
        return iphone->offlineFolder.isEmpty() && iphone->isConnected();
    return false;
}

QString PageSource::filePath(const QString& fileName) const {
    if (AndroidDevice* phone = android())
        return (phone->virtualFolder.isEmpty() ? phone->cacheDir() : QDir(phone->virtualFolder)).filePath(fileName);
    if (IOSDevice* iphone = ios())
        return (iphone->offlineFolder.isEmpty() ? iphone->cacheDir() : QDir(iphone->offlineFolder)).filePath(fileName);
    if (kind() == Kind::LocalDb)
        return static_cast<_LocalDbItemNode*>(node_)->dir.filePath(fileName);
    return QString();
}

QString PageSource::backupName() const {
    QString name;
    if (AndroidDevice* phone = android())
        name = phone->displayName();
    else if (IOSDevice* iphone = ios())
        name = iphone->deviceName;
    return LocalDbSelForm::proposedNameFor(name);
}
