/*
 * Shows each album row by its node text, with the album icon as decoration, and takes every other
 * role from modelcells::kBlueRows by row number. appendNode adds rows without a signal, so the
 * caller must announce the change.
 */
#include "ItemModelBucket.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

ItemModelBucket::ItemModelBucket(QObject* parent) : AbsTreeItemModel(parent) {}

QVariant ItemModelBucket::data(const QModelIndex& index, int role) const {
    const _ItemNode* node = cellNode(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->text;
    case Qt::DecorationRole:
        return rowIcon(icons::path("bucket.png"));
    }
    // Roles not handled above, such as background or font, depend only on the row number.
    return modelcells::kBlueRows.data(index.row(), role);
}

void ItemModelBucket::appendNode(_BucketItemNode* node) {
    // A null parent makes the node a top-level row.
    node->parent = nullptr;
    roots.append(node);
}
