#pragma once
// The nodes of the main window's device tree that a page is built on: a
// phone (with a copy of its record), a local database folder with its
// counts, and the type of every node. The tree model (shell/ItemModelMain)
// owns them; pages keep pointers to their source node and to the Devices
// root for as long as they live.
#include "android/AndroidDevice.h"
#include "gui/AbsTreeItemModel.h"
#include "ios/device/IOSDevice.h"

#include <QDir>

#include <array>

// The type of every node of the device tree.
enum DeviceTreeNodeType : int {
    NodeDevices = 1,
    NodeLocalDatabases = 2,
    NodeIOSDevice = 3,
    NodeAndroidDevice = 4,
    NodeLocalDatabase = 5,
    NodeMessages = 6,
    NodeContacts = 7,
    NodeVoicemail = 8,
    NodeCalendar = 9,
    NodeNotes = 10,
    NodeCallHistory = 11,
    NodeRecordings = 12,
    NodeBookmarks = 13,
    NodeFileSystem = 14,
    NodePhotos = 15,
    NodeVideos = 16,
    NodeMusic = 17,
    NodePlaylists = 18,
    NodeRingtones = 19,
};

struct _RootDeviceItemNode : AbsTreeItemModel::_ItemNode {
    explicit _RootDeviceItemNode(const QString& text) : AbsTreeItemModel::_ItemNode(NodeDevices, text, nullptr) {}
};
struct _IOSDeviceItemNode : AbsTreeItemModel::_ItemNode {
    _IOSDeviceItemNode(const IOSDevice& device, AbsTreeItemModel::_ItemNode* parent)
        : AbsTreeItemModel::_ItemNode(NodeIOSDevice, device.deviceName, parent), device(device) {}
    IOSDevice device;
};
struct _AndroidDeviceItemNode : AbsTreeItemModel::_ItemNode {
    _AndroidDeviceItemNode(const AndroidDevice& device, AbsTreeItemModel::_ItemNode* parent)
        : AbsTreeItemModel::_ItemNode(NodeAndroidDevice, device.displayName(), parent), device(device) {}
    AndroidDevice device;
};
// The counts of a local database, in the order the local database page reads them.
enum LocalDbCount { CountMessages, CountContacts, CountEvents, CountNotes, CountBookmarks, CountCalls, CountPlaylists, CountKinds };
using LocalDbCounts = std::array<qint64, CountKinds>;
struct _LocalDbItemNode : AbsTreeItemModel::_ItemNode {
    _LocalDbItemNode(const QDir& dir, const LocalDbCounts& counts, AbsTreeItemModel::_ItemNode* parent)
        : AbsTreeItemModel::_ItemNode(NodeLocalDatabase, dir.dirName(), parent), dir(dir), counts(counts) {}
    QDir dir;
    LocalDbCounts counts;
};
