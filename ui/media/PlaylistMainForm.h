#pragma once
// The playlists page of a phone, an iOS device or a local database: the
// playlists with their members, backup of a phone's playlists into a local
// database and deletion from a local database (the selected ones in one
// transaction, or the whole file).
#include "core/Playlist.h"
#include "gui/AbsTreeItemModel.h"
#include "ui/media/ItemModelPlaylist.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QSharedPointer>

class IPlaylistDb;
class LocalPlaylistDb;
class MyTreeView;
class QLabel;

class PlaylistMainForm : public AbsMainForm {
    Q_OBJECT
public:
    PlaylistMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                     QWidget* parent = nullptr);
    ~PlaylistMainForm() override;

    QList<_Playlist> selectedPlaylists() const;
    void refresh();
    IPlaylistDb* store() const { return store_.data(); }

    ItemModelPlaylist model;
    MyTreeView* listPl = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void miContextMenu();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseSource();
    void openLocal(const QString& path);
    void backup(const QList<_Playlist>& list);
    void deleteSelected();
    void deleteAll();

    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<IPlaylistDb> store_;
    LocalPlaylistDb* local_ = nullptr;  // the same store when it is a local one
};
