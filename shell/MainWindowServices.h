#pragma once
// What the main window needs of the device layers, as replaceable calls. The
// defaults reach the real Android monitor and connection threads, the iOS
// device library and the country chooser; tests put fakes in their place.
// Every call runs on the GUI thread but readIosValues.
#include "gui/AbsTreeItemModel.h"
#include "ios/device/mobiledevice.h"

#include <QString>
#include <QStringList>

#include <functional>

class AbsMainForm;
class AndroidDevice;
class MainWindow;
class QObject;
class QWidget;

struct MainWindowServices {
    // Creates and starts the Android device monitor (adb). Off in tests,
    // which call the arrival and departure slots themselves.
    bool watchAndroid = true;
    // Connects the phone of an adb serial under a progress dialog over
    // parent; true with device filled when the connection was made.
    std::function<bool(const QString& serial, AndroidDevice& device, QWidget* parent)> connectAndroidUsb;
    // Runs the Wi-Fi connection dialog; true with device filled on success.
    std::function<bool(AndroidDevice& device, QWidget* parent)> connectAndroidWifi;
    // Whether iOS support is present (the device library loaded).
    std::function<bool()> iosSupportLoaded;
    // Subscribes the two handlers, guarded by receiver, to arrivals and
    // departures; may throw.
    std::function<void(QObject* receiver, DeviceEventHandler connected, DeviceEventHandler disconnected)> subscribeIos;
    // Ends the subscription; no event reaches the receiver afterwards.
    std::function<void()> unsubscribeIos;
    // One text per key, in key order, of the device's lockdown values
    // (default domain); throws std::exception when the device cannot be read.
    // Runs on a worker thread of its own, which nobody waits for: the device
    // may not answer for a long time.
    std::function<QStringList(const QString& udid, const QStringList& keys)> readIosValues;
    // Asks the user for a country; true with code set to its mobile country code.
    std::function<bool(QString& code, QWidget* parent)> chooseCountry;
    // Sends the daily update check from the constructor.
    bool checkForUpdate = true;
    // Ends the program after "Yes" to a new version; queued, because the
    // answer may come inside a modal dialog of start-up, before the
    // application's own event loop runs.
    std::function<void()> quitApplication;
    // Builds the data page of a kind node (types 6 to 19) for its source (the
    // device or local database node) as the window's parent; the default
    // hands the page window->pageSources().of(source). Null, or no builder,
    // shows the start page. The window replaces the page before source
    // leaves the tree.
    std::function<AbsMainForm*(int type, AbsTreeItemModel::_ItemNode* source, MainWindow* window)> buildDataPage;
};

// Fills every call left empty with the real device layers.
void fillDeviceServiceDefaults(MainWindowServices& services);
