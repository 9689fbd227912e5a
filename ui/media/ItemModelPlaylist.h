#pragma once
// The playlist list: one row per playlist, by name ignoring case. GUI thread only.
#include "core/Playlist.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelPlaylist : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _PlaylistItemNode : _ItemNode {
        explicit _PlaylistItemNode(const _Playlist& playlist) : _ItemNode(0, playlist.name, nullptr), playlist(playlist) {}
        _Playlist playlist;
    };

    enum Column { Name, Members, ColumnCount };

    explicit ItemModelPlaylist(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows a copy of list sorted by name ignoring case; the caller's list
    // keeps its order.
    void setPlaylists(const QList<_Playlist>& list);

    QList<_Playlist> playlists;
};
