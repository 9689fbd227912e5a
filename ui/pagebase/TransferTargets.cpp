/*
 * Lists the device nodes under the Devices root that may receive a page's data, both for the
 * chooser and for enabling actions. isTarget judges each child, entries builds the chooser rows,
 * any tests whether there are rows, and choose shows them in DataSourceSelForm.
 */
#include "TransferTargets.h"

#include "ui/pagebase/DeviceTreeNodes.h"

namespace transfertargets {

namespace {

using Node = AbsTreeItemModel::_ItemNode;

// The source node itself is always out. A device id comparison happens only when source is a
// device node of the same kind. Example: the source is an iPhone node with udid A; connected
// iPhone nodes with udids A and B give only B.
bool isTarget(const Node* child, int nodeType, const Node* source) {
    if (child->type != nodeType || child == source)
        return false;
    if (nodeType == NodeIOSDevice) {
        const IOSDevice& device = static_cast<const _IOSDeviceItemNode*>(child)->device;
        if (!device.isConnected())
            return false;
        if (source && source->type == nodeType)
            return device.uniqueDeviceId !=
                   static_cast<const _IOSDeviceItemNode*>(source)->device.uniqueDeviceId;
        return true;
    }
    if (nodeType == NodeAndroidDevice) {
        const AndroidDevice& device = static_cast<const _AndroidDeviceItemNode*>(child)->device;
        // An Android node with a non-empty virtual folder is left out.
        if (!device.virtualFolder.isEmpty())
            return false;
        if (source && source->type == nodeType)
            return device.uid != static_cast<const _AndroidDeviceItemNode*>(source)->device.uid;
        return true;
    }
    // Any other nodeType gives no targets, so entries() comes back empty.
    return false;
}

}  // namespace

QList<DataSourceSelForm::_SourceItem> entries(const Node* devicesRoot, int nodeType, const Node* source) {
    QList<DataSourceSelForm::_SourceItem> list;
    // Without a Devices root there are no targets.
    if (!devicesRoot)
        return list;
    // Only direct children are scanned, in tree order.
    for (Node* child : devicesRoot->children) {
        if (!isTarget(child, nodeType, source))
            continue;
        if (nodeType == NodeIOSDevice)
            list.append({QStringLiteral(":res/icons/iphone.png"),
                         static_cast<_IOSDeviceItemNode*>(child)->device.deviceName, child});
        else
            list.append({QStringLiteral(":res/icons/android.png"),
                         static_cast<_AndroidDeviceItemNode*>(child)->device.displayName(), child});
    }
    return list;
}

bool any(const Node* devicesRoot, int nodeType, const Node* source) {
    // This builds the full list only to test whether it is empty.
    return !entries(devicesRoot, nodeType, source).isEmpty();
}

Node* choose(QWidget* parent, const QString& label, const Node* devicesRoot, int nodeType, const Node* source) {
    DataSourceSelForm form(parent);
    // The chosen entry's source is the device node stored by entries(); a null result passes
    // through unchanged.
    return static_cast<Node*>(form.selectSource(label, entries(devicesRoot, nodeType, source)));
}

}  // namespace transfertargets
