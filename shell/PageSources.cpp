#include "PageSources.h"

#include "shell/ItemModelMain.h"

PageSource PageSources::of(AbsTreeItemModel::_ItemNode* node) const {
    const PageSource::DeviceList devices = [this] { return this->devices(); };
    if (node && node->type == NodeLocalDatabase)
        return PageSource::forLocalDb(static_cast<_LocalDbItemNode*>(node)->dir, devices);
    return device(node, devices);
}

PageSource PageSources::device(AbsTreeItemModel::_ItemNode* node, const PageSource::DeviceList& devices) const {
    switch (node ? node->type : 0) {
    case NodeAndroidDevice:
        return PageSource::forAndroid(&static_cast<_AndroidDeviceItemNode*>(node)->device, devices);
    case NodeIOSDevice:
        return PageSource::forIOS(&static_cast<_IOSDeviceItemNode*>(node)->device, devices);
    default:
        return PageSource();
    }
}

QList<PageSource> PageSources::devices() const {
    QList<PageSource> list;
    for (AbsTreeItemModel::_ItemNode* child : tree_->devicesRoot->children)
        if (child->type == NodeAndroidDevice || child->type == NodeIOSDevice)
            list.append(device(child, {}));
    return list;
}
