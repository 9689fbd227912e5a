#pragma once
// The devices a page may send data to: the connected devices of one kind
// directly under the Devices root, in tree order, the page's own source left
// out. Stored (offline) devices are never targets. The same list decides
// whether a transfer action is enabled, so an action is never offered
// without a device to receive it. GUI thread only.
#include "gui/AbsTreeItemModel.h"
#include "ui/pagebase/DataSourceSelForm.h"

#include <QList>

namespace transfertargets {

// One chooser entry per target of nodeType (NodeIOSDevice or
// NodeAndroidDevice): icon ":res/icons/iphone.png" or ":res/icons/android.png", the
// device's name, the device node as source. source may be null or any node;
// a device node of the same kind and device is left out.
QList<DataSourceSelForm::_SourceItem> entries(const AbsTreeItemModel::_ItemNode* devicesRoot, int nodeType,
                                              const AbsTreeItemModel::_ItemNode* source);
// Whether entries() would offer anything.
bool any(const AbsTreeItemModel::_ItemNode* devicesRoot, int nodeType, const AbsTreeItemModel::_ItemNode* source);
// Asks the user to pick one target under label (DataSourceSelForm with
// parent); the chosen device node, or null when cancelled.
AbsTreeItemModel::_ItemNode* choose(QWidget* parent, const QString& label,
                                    const AbsTreeItemModel::_ItemNode* devicesRoot, int nodeType,
                                    const AbsTreeItemModel::_ItemNode* source);

}  // namespace transfertargets
