#pragma once
// The nodes of the main window's device tree: a phone (with a copy of its
// record) and a local database folder with its counts. The tree model
// (shell/ItemModelMain) owns them; the application builds each page's
// PageSource from them, so pages never hold a node.
#include "android/AndroidDevice.h"
#include "gui/AbsTreeItemModel.h"
#include "ios/device/IOSDevice.h"
#include "ui/pagebase/DeviceTreeNodeType.h"

#include <QDir>

#include <array>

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
