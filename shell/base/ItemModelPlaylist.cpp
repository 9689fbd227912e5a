#include "ItemModelPlaylist.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QSize>

#include <algorithm>

ItemModelPlaylist::ItemModelPlaylist(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelPlaylist::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelPlaylist::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Members:
        return QStringLiteral("Members");
    }
    return {};
}

QVariant ItemModelPlaylist::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _PlaylistItemNode*>(cellNode(index));
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == Name ? node->playlist.name : node->playlist.members.join(QStringLiteral(", "));
    case Qt::DecorationRole:
        return index.column() == Name ? QVariant(rowIcon(icons::path("file.png"))) : QVariant();
    case Qt::BackgroundRole:
        return modelcells::solid(index.row() % 2 ? modelcells::kWhite : modelcells::kLightGrey);
    case Qt::SizeHintRole:
        return QSize(0, 25);
    default:
        return {};
    }
}

void ItemModelPlaylist::setPlaylists(const QList<_Playlist>& list) {
    beginResetModel();
    deleteAllRoots();
    playlists = list;
    std::stable_sort(playlists.begin(), playlists.end(), playlistNameLessThan);
    roots.reserve(playlists.size());
    for (const _Playlist& p : std::as_const(playlists))
        roots.append(new _PlaylistItemNode(p));
    endResetModel();
}
