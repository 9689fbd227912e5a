/*
 * Shows the playlists of an Android phone, an iOS device or a local database, and reads them
 * through one IPlaylistDb. chooseSource() picks the store once in the constructor, and refresh()
 * reloads the model from it. An Android page keeps a local database that is filled from the phone
 * when it is empty. A live iOS page downloads the device's media library into the device folder on
 * the first load. local_ points to store_ whenever the store is a local database, and backup and
 * delete act through it.
 */
#include "PlaylistMainForm.h"

#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadPlaylistsThread.h"
#include "ios/db/IOSPlaylistDb.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/DeviceCancelScope.h"
#include "ios/workers/afcfilecopy.h"
#include "localdb/LocalPlaylistDb.h"
#include "localdb/workers/BackupPlaylistsThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceLoads.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <tuple>
#include <stdexcept>

namespace {

// Device-side path of the media library database that live iOS pages download.
const QString kMediaLibrary = QStringLiteral("/iTunes_Control/iTunes/MediaLibrary.sqlitedb");

}  // namespace

// chooseSource() must run before refresh(); refresh() does nothing when no store was chosen.
PlaylistMainForm::PlaylistMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("PlaylistMainForm"));
    resize(779, 534);
    setWindowTitle(tr("Form"));
    std::tie(listPl, lbCount) = buildListPageBody(this, "listPl", 0, tr("Total: 0"));
    listPl->setWordWrap(true);

    setStyleSheet(appStyleSheet());
    connect(listPl, &MyTreeView::createContextMenu, this, &PlaylistMainForm::miContextMenu);
    listPl->setModel(&model);
    chooseSource();
    refresh();
}

PlaylistMainForm::~PlaylistMainForm() = default;

// store_ owns the database and local_ is a non-owning alias to it. Both are set together, so
// local_ stays valid while store_ holds it.
void PlaylistMainForm::openLocal(const QString& path) {
    auto* local = new LocalPlaylistDb(path);
    store_.reset(local);
    local_ = local;
}

void PlaylistMainForm::chooseSource() {
    switch (source_.kind()) {
    case PageSource::Kind::Android: {
        openLocal(source_.storeFile(NodePlaylists));
        if (source_.stored())
            return;
        // A cancelled load counts as not loaded: the next page starts afresh.
        source_.loadOnce(NodePlaylists, [&] {
            return emptyStore(*local_) && runUnder<AndroidLoadPlaylistsThread>(tr("IDS_LOADING_ANDROID_PLAYLISTS"),
                                                                                this, source_.android(), local_);
        });
        return;
    }
    case PageSource::Kind::IOS: {
        if (source_.stored()) {
            openLocal(source_.storeFile(NodePlaylists));
            return;
        }
        const QString cached = source_.folder().absoluteFilePath(QStringLiteral("MediaLibrary.sqlitedb"));
        store_.reset(new IOSPlaylistDb(cached));
        // The download goes to MediaLibrary.sqlitedb in the device folder, and store_ already
        // points at that file. A failed download throws so that runJob reports failure.
        const bool loaded = source_.loadOnce(NodePlaylists, [&] {
            ProgressForm form(tr("Reading the iPhone's playlists..."), this);
            return runJob(form, [&] {
                const DeviceCancelScope cancel(&form);
                AfcConnection connection(source_.ios()->device);
                connection.start();
                if (!downloadAfcSqliteDb(connection, kMediaLibrary, cached))
                    throw std::runtime_error(QStringLiteral("Can not load %1.").arg(kMediaLibrary).toStdString());
            });
        });
        // No copy after a cancelled or failed first load: nothing to show, and
        // no box about a missing file after the Cancel or the load's own error.
        if (!loaded && !QFileInfo::exists(cached))
            store_.reset();
        return;
    }
    case PageSource::Kind::LocalDb:
        openLocal(source_.storeFile(NodePlaylists));
        return;
    // No store is set, so refresh() leaves the list empty.
    case PageSource::Kind::None:
        return;
    }
}

// A load error shows an error box and leaves the model and count as they were.
void PlaylistMainForm::refresh() {
    if (!store_)
        return;
    try {
        model.setPlaylists(store_->load());
        lbCount->setText(tr("Total:%1").arg(model.rowCount()));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

QList<PageCommand> PlaylistMainForm::commands() {
    const PageSource::Kind kind = source_.kind();
    return {
        PageCommand(":res/save-to-database.png",
                    [this](Rows rows) {
                        const bool any = listPl->selectionModel()->hasSelection();
                        backup(rows == Rows::Selected || any ? selectedPlaylists() : model.playlists);
                    })
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_PLAYLISTS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_PLAYLISTS"))
            .offeredIf(kind == PageSource::Kind::Android),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        // Deleting everything happens only for SelectedOrAll with nothing
                        // selected. Every other case deletes the selection.
                        if (rows == Rows::SelectedOrAll && !listPl->selectionModel()->hasSelection())
                            deleteAll();
                        else
                            deleteSelected();
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_PLAYLISTS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(kind == PageSource::Kind::LocalDb),
    };
}

// Subtracts 23 from the width and splits the rest 20/80 between the two columns. For example, 523
// px gives 100 and 400.
void PlaylistMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = event->size().width() - 23;
    listPl->header()->resizeSection(0, int(0.2 * w));
    listPl->header()->resizeSection(1, int(0.8 * w));
}

// Reads each selected row's node through its internal pointer and copies its playlist.
QList<_Playlist> PlaylistMainForm::selectedPlaylists() const {
    QList<_Playlist> list;
    for (const QModelIndex& index : listPl->selectionModel()->selectedRows(0))
        list.append(static_cast<const ItemModelPlaylist::_PlaylistItemNode*>(index.internalPointer())->playlist);
    return list;
}

void PlaylistMainForm::miContextMenu() {
    if (listPl->selectionModel()->hasSelection())
        showContextMenu(Place::RowMenu);
}

// Backs the given playlists up into the source's local playlist database through the shared
// transfer flow.
void PlaylistMainForm::backup(const QList<_Playlist>& list) {
    transferflow::toLocalDb<LocalPlaylistDb, BackupPlaylistsThread>(this, source_, NodePlaylists,
                                                                    tr("IDS_TITLE_BACKUPING_PLAYLISTS"), list);
}

// All or none: the selected playlists go in one transaction.
void PlaylistMainForm::deleteSelected() {
    // Needs a local store and the user's confirmation.
    if (!local_ || !askQuestion(tr("IDS_CONFIRM_DEL_SEL_PLAYLISTS")))
        return;
    // On failure, the list is reloaded to show what remains, with no success box and no change
    // notice.
    if (!deleteInOneTransaction(*local_, [&] {
            for (const _Playlist& p : selectedPlaylists())
                local_->deletePlaylist(p.id);
            return true;
        })) {
        refresh();
        return;
    }
    showInfoBox(tr("IDS_DEL_SEL_PLAYLISTS_SUC"));
    refresh();
    localDbChanged(source_);
}

// The helper asks and reports by itself. Only on success is the list reloaded and the change
// announced.
void PlaylistMainForm::deleteAll() {
    if (!local_ || !deleteWholeStore(*local_, tr("IDS_CONFIRM_DEL_ALL_PLAYLISTS"), tr("IDS_DEL_ALL_PLAYLISTS_SUC")))
        return;
    refresh();
    localDbChanged(source_);
}
