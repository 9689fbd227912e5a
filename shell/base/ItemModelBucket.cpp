#include "ItemModelBucket.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QSize>

ItemModelBucket::ItemModelBucket(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelBucket::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant ItemModelBucket::headerData(int, Qt::Orientation, int) const {
    return {};
}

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
    case Qt::BackgroundRole:
        return modelcells::solid(index.row() % 2 ? modelcells::kPaleBlue : modelcells::kWhite);
    case Qt::SizeHintRole:
        return QSize(0, 28);
    default:
        return {};
    }
}

void ItemModelBucket::appendNode(_BucketItemNode* node) {
    node->parent = nullptr;
    roots.append(node);
}
