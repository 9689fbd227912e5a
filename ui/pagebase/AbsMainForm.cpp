/*
 * Shared page behaviour: turns the page's command list into tool-bar and context-menu actions, and
 * reports local database changes by folder name.
 */
#include "AbsMainForm.h"

#include "DeviceTreeNodes.h"

void AbsMainForm::localDbChanged(const AbsTreeItemModel::_ItemNode* source) {
    if (source && source->type == NodeLocalDatabase)
        emit backupFinished(static_cast<const _LocalDbItemNode*>(source)->dir.dirName());
}

QList<QAction*> AbsMainForm::toolbarActions() {
    return buildPageActions(entries(Place::Toolbar), this, this);
}

void AbsMainForm::showContextMenu(Place place) {
    runContextMenu(this, buildPageActions(entries(place), this, this));
}
