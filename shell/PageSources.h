#pragma once
// Builds the PageSource of a device or local database node of the device
// tree: what the application hands to the data page it makes for one of the
// node's kinds. Every source lists the tree's devices as they are when a
// page asks for its transfer targets. GUI thread only; the tree outlives
// this and the pages built from it.
#include "ui/pagebase/PageSource.h"

#include "gui/AbsTreeItemModel.h"

class ItemModelMain;

class PageSources {
public:
    explicit PageSources(ItemModelMain* tree) : tree_(tree) {}

    // node: a device or local database node; any other node (or null) gives
    // a source that shows nothing.
    PageSource of(AbsTreeItemModel::_ItemNode* node) const;

private:
    PageSource device(AbsTreeItemModel::_ItemNode* node, const PageSource::DeviceList& devices) const;
    QList<PageSource> devices() const;

    ItemModelMain* tree_;
};
