#include "PageSources.h"

#include "shell/ItemModelMain.h"
#include "ui/pagebase/DeviceRunSession.h"

PageSources::PageSources(ItemModelMain* tree) : tree_(tree) {
    // A node's address may come back for a newer node: its session goes with it.
    departures_ = QObject::connect(tree, &QAbstractItemModel::rowsAboutToBeRemoved,
                                   [this](const QModelIndex& parent, int first, int last) {
                                       if (parent.internalPointer() != tree_->devicesRoot)
                                           return;
                                       for (int row = first; row <= last; ++row)
                                           sessions_.remove(tree_->devicesRoot->children.value(row));
                                   });
}

PageSources::~PageSources() { QObject::disconnect(departures_); }

PageSource PageSources::of(AbsTreeItemModel::_ItemNode* node) {
    const PageSource::DeviceList devices = [this] { return this->devices(); };
    if (node && node->type == NodeLocalDatabase)
        return PageSource::forLocalDb(static_cast<_LocalDbItemNode*>(node)->dir, devices);
    return device(node, devices);
}

QSharedPointer<DeviceRunSession> PageSources::session(AbsTreeItemModel::_ItemNode* deviceNode) {
    QSharedPointer<DeviceRunSession>& session = sessions_[deviceNode];
    if (!session)
        session = QSharedPointer<DeviceRunSession>::create();
    return session;
}

void PageSources::forgetLoads() {
    for (const QSharedPointer<DeviceRunSession>& session : std::as_const(sessions_))
        session->forgetLoads();
}

PageSource PageSources::device(AbsTreeItemModel::_ItemNode* node, const PageSource::DeviceList& devices) {
    switch (node ? node->type : 0) {
    case NodeAndroidDevice:
        return PageSource::forAndroid(static_cast<_AndroidDeviceItemNode*>(node)->device, session(node), devices);
    case NodeIOSDevice:
        return PageSource::forIOS(static_cast<_IOSDeviceItemNode*>(node)->device, session(node), devices);
    default:
        return PageSource();
    }
}

QList<PageSource> PageSources::devices() {
    QList<PageSource> list;
    for (AbsTreeItemModel::_ItemNode* child : tree_->devicesRoot->children)
        if (child->type == NodeAndroidDevice || child->type == NodeIOSDevice)
            list.append(device(child, {}));
    return list;
}
