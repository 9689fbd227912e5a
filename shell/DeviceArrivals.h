#pragma once
// What the main window does when a phone arrives or leaves: reads an arrived
// device (the Android connection dialog; the iOS device's values on a
// worker, as the device may stall before it answers), asks for its country
// when it has none the country library knows, and puts it into the device
// tree in place of an earlier node of the same device, selected; a departure
// takes the device's node out, or drops an iOS arrival still being read; an
// iOS device's passcode note follows its node and blocks nothing. The window
// decides when an event runs (it queues them while something modal is open)
// and how a node leaves (its page goes first). GUI thread only.
#include "shell/MainWindowServices.h"
#include "gui/AbsTreeItemModel.h"

#include <QCoreApplication>
#include <QHash>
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
    // tree the window's way; deviceEvent runs an event when the window lets
    // it, and drops it when the window goes first. All are used, not owned,
    // and outlive this.
    DeviceArrivals(QWidget* window, ItemModelMain* model, MyTreeView* tree, MainWindowServices& services,
                   std::function<void(Node*)> removeNode, std::function<void(std::function<void()>)> deviceEvent);

    void androidArrived(const AdbDevice& dev);
    // deviceId: the phone's AndroidDevice::deviceId.
    void androidLeft(const QString& deviceId);
    // Tools > Connect Android Phone via WiFi.
    void connectWifi();
    // udid: the device as the iOS device library names it. Returns at once:
    // the rest of the arrival is a device event of its own once the values
    // are in.
    void iosArrived(const QString& udid);
    void iosLeft(const QString& udid);

private:
    struct IosValues;
    void addReadIOSDevice(const QString& udid, quint64 arrival, const IosValues& read);
    void ensureCountryCode(QString& mcc, const QString& deviceName);
    void addAndroidDevice(const AndroidDevice& device);
    void addIOSDevice(const IOSDevice& device);
    void selectNewDeviceNode(Node* node);

    QWidget* window_;
    ItemModelMain* model_;
    MyTreeView* tree_;
    MainWindowServices& services_;
    std::function<void(Node*)> removeNode_;
    std::function<void(std::function<void()>)> deviceEvent_;
    // The iOS arrivals whose values are being read, by device; a later
    // arrival or a departure of that device replaces or drops its entry.
    QHash<QString, quint64> iosReads_;
    quint64 lastArrival_ = 0;
};
