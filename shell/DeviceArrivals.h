#pragma once
// What the main window does when a phone arrives or leaves: reads an arrived
// device (the Android connection dialog, the iOS device's values), asks for
// its country when it has none the country library knows, and puts it into
// the device tree in place of an earlier node of the same device, selected;
// a departure takes the device's node out; an iOS device's passcode note
// follows its node and blocks nothing. The window decides when an event
// runs (it queues them while something modal is open) and how a node leaves
// (its page goes first). GUI thread only.
#include "shell/MainWindowServices.h"
#include "gui/AbsTreeItemModel.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

class AdbDevice;
class AndroidDevice;
class IOSDevice;
class ItemModelMain;
class MyTreeView;
class QWidget;

class DeviceArrivals {
    // Its texts belong to the main window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
public:
    using Node = AbsTreeItemModel::_ItemNode;

    // window: the parent of the dialogs; removeNode takes a node out of the
    // tree the window's way. All are used, not owned, and outlive this.
    DeviceArrivals(QWidget* window, ItemModelMain* model, MyTreeView* tree, MainWindowServices& services,
                   std::function<void(Node*)> removeNode);

    void androidArrived(const AdbDevice& dev);
    // deviceId: the phone's AndroidDevice::deviceId.
    void androidLeft(const QString& deviceId);
    // Tools > Connect Android Phone via WiFi.
    void connectWifi();
    // udid: the device as the iOS device library names it.
    void iosArrived(const QString& udid);
    void iosLeft(const QString& udid);

private:
    void ensureCountryCode(QString& mcc, const QString& deviceName);
    void addAndroidDevice(const AndroidDevice& device);
    void addIOSDevice(const IOSDevice& device);
    void selectNewDeviceNode(Node* node);

    QWidget* window_;
    ItemModelMain* model_;
    MyTreeView* tree_;
    MainWindowServices& services_;
    std::function<void(Node*)> removeNode_;
};
