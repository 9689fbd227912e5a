#pragma once
// Builds the PageSource of a device or local database node of the device
// tree, which the application hands to the data page it makes for one of the
// node's kinds, and keeps the session of each device node: made at the
// first page of the device, dropped when the node leaves the tree, so a
// device that arrives again starts afresh. Every source lists the tree's
// devices as they are when a page asks for its transfer targets. GUI thread
// only; the tree outlives this, which outlives the pages built from it.
#include "ui/pagebase/PageSource.h"

#include "gui/AbsTreeItemModel.h"

#include <QHash>
#include <QMetaObject>

class DeviceRunSession;
class ItemModelMain;

class PageSources {
public:
    explicit PageSources(ItemModelMain* tree);
    ~PageSources();
    PageSources(const PageSources&) = delete;
    PageSources& operator=(const PageSources&) = delete;

    // node: a device or local database node; any other node (or null) gives
    // a source that shows nothing.
    PageSource of(AbsTreeItemModel::_ItemNode* node);
    // The session of a device node, made on first use.
    QSharedPointer<DeviceRunSession> session(AbsTreeItemModel::_ItemNode* deviceNode);
    // Every device loads its kinds afresh at their next visit.
    void forgetLoads();

private:
    PageSource device(AbsTreeItemModel::_ItemNode* node, const PageSource::DeviceList& devices);
    QList<PageSource> devices();

    ItemModelMain* tree_;
    QHash<const AbsTreeItemModel::_ItemNode*, QSharedPointer<DeviceRunSession>> sessions_;
    QMetaObject::Connection departures_;
};
