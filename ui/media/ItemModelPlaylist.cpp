/*
 * Lists playlists in two columns, name and members, and takes other roles from
 * modelcells::kGreyRows by row. setPlaylists sorts a copy of the list and hands it, with the
 * playlists member, to resetRoots.
 */
#include "ItemModelPlaylist.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <algorithm>

ItemModelPlaylist::ItemModelPlaylist(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelPlaylist::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelPlaylist::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Members")};
    // Vertical headers get no text.
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

QVariant ItemModelPlaylist::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _PlaylistItemNode*>(cellNode(index));
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Members are joined with a comma and a space: members a and b show as "a, b".
        return index.column() == Name ? node->playlist.name : node->playlist.members.join(QStringLiteral(", "));
    case Qt::DecorationRole:
        return index.column() == Name ? QVariant(rowIcon(icons::path("file.png"))) : QVariant();
    }
    return modelcells::kGreyRows.data(index.row(), role);
}

void ItemModelPlaylist::setPlaylists(const QList<_Playlist>& list) {
    QList<_Playlist> sorted = list;
    // A stable sort keeps playlists whose names compare equal in the order they were given.
    std::stable_sort(sorted.begin(), sorted.end(), playlistNameLessThan);
    resetRoots<_PlaylistItemNode>(playlists, sorted);
}
