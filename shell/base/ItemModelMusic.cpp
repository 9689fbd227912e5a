#include "ItemModelMusic.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QSize>

ItemModelMusic::ItemModelMusic(int kind, QObject* parent) : AbsTreeItemModel(parent), kind(kind) {}

int ItemModelMusic::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelMusic::headerData(int section, Qt::Orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Modified:
        return QStringLiteral("Date modified");
    case Duration:
        return QStringLiteral("Duration");
    case Size:
        return QStringLiteral("Size");
    }
    return {};
}

QVariant ItemModelMusic::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _MusicItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _MusicTrack& t = node->track;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Name:
            return t.name;
        case Modified:
            return modelcells::shortDateTime(t.modified);
        case Duration:
            return modelcells::minutesSeconds(t.duration);
        case Size:
            return QStringLiteral("%L1 KB").arg(t.size / 1024);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() != Name)
            return {};
        return rowIcon(icons::path(kind == 17 ? "mu.png" : "ring.png"));
    case Qt::BackgroundRole:
        return modelcells::solid(index.row() % 2 ? modelcells::kPaleBlue : modelcells::kWhite);
    case Qt::SizeHintRole:
        return QSize(0, 28);
    default:
        return {};
    }
}

void ItemModelMusic::appendNode(_MusicItemNode* node) {
    node->parent = nullptr;
    roots.append(node);
}
