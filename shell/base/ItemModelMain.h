#pragma once
// The device tree of the main window: "Devices" with the connected and
// offline phones and their data kinds, and "Local Databases" with one node per
// local database folder and its counted kinds. The model owns every node; the
// main window alone adds and removes them. GUI thread only.
#include "android/AndroidDevice.h"
#include "ios/device/IOSDevice.h"
#include "shell/base/AbsTreeItemModel.h"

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

class ItemModelMain : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _RootDeviceItemNode : _ItemNode {
        explicit _RootDeviceItemNode(const QString& text) : _ItemNode(NodeDevices, text, nullptr) {}
    };
    struct _IOSDeviceItemNode : _ItemNode {
        _IOSDeviceItemNode(const IOSDevice& device, _ItemNode* parent)
            : _ItemNode(NodeIOSDevice, device.deviceName, parent), device(device) {}
        IOSDevice device;
    };
    struct _AndroidDeviceItemNode : _ItemNode {
        _AndroidDeviceItemNode(const AndroidDevice& device, _ItemNode* parent)
            : _ItemNode(NodeAndroidDevice, device.displayName(), parent), device(device) {}
        AndroidDevice device;
    };
    // The counts of a local database, in the order the local database page reads them.
    enum LocalDbCount { CountMessages, CountContacts, CountEvents, CountNotes, CountBookmarks, CountCalls, CountPlaylists, CountKinds };
    using LocalDbCounts = std::array<qint64, CountKinds>;
    struct _LocalDbItemNode : _ItemNode {
        _LocalDbItemNode(const QDir& dir, const LocalDbCounts& counts, _ItemNode* parent)
            : _ItemNode(NodeLocalDatabase, dir.dirName(), parent), dir(dir), counts(counts) {}
        QDir dir;
        LocalDbCounts counts;
    };

    explicit ItemModelMain(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Each add appends the new node as the last child, announced to views.
    _AndroidDeviceItemNode* addAndroidDeviceNode(const AndroidDevice& device);
    _IOSDeviceItemNode* addIOSDeviceNode(const IOSDevice& device);
    // Adds the kind nodes of a phone; does nothing when it has children already.
    void addAndroidKindNodes(_ItemNode* deviceNode);
    void addIOSKindNodes(_ItemNode* deviceNode);
    // A local database node without kind nodes (see refreshLocalDbKindNodes).
    _LocalDbItemNode* addLocalDbNode(const QDir& dir, const LocalDbCounts& counts);
    // Replaces the node's kind nodes by the seven counted ones built from its
    // current counts.
    void refreshLocalDbKindNodes(_LocalDbItemNode* node);

    _RootDeviceItemNode* devicesRoot;
    _ItemNode* localDbRoot;
};
