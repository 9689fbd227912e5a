#pragma once
// The device tree of the main window: "Devices" with the connected and
// offline phones and their data kinds, and "Local Databases" with one node per
// local database folder and its counted kinds. The model owns every node; the
// main window alone adds and removes them. GUI thread only.
#include "ui/pagebase/DeviceTreeNodes.h"

class ItemModelMain : public AbsTreeItemModel {
    Q_OBJECT
public:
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
