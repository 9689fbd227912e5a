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
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/pagebase/RunWorker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

const QString kPlaylistsFile = QStringLiteral("playlists.db");
const QString kMediaLibrary = QStringLiteral("/iTunes_Control/iTunes/MediaLibrary.sqlitedb");

}  // namespace

PlaylistMainForm::PlaylistMainForm(Node* source, Node* devicesRoot, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source), devicesRoot_(devicesRoot) {
    setObjectName(QStringLiteral("PlaylistMainForm"));
    resize(779, 534);
    setWindowTitle(tr("Form"));
    const auto [widget, layout] = buildPageBody(this);
    listPl = newPageList(widget, "listPl", 0);
    listPl->setWordWrap(true);
    listPl->header()->setStretchLastSection(false);
    lbCount = new QLabel(tr("Total: 0"), widget);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(listPl);
    layout->addWidget(lbCount);

    setStyleSheet(appStyleSheet());
    connect(listPl, &MyTreeView::createContextMenu, this, &PlaylistMainForm::miContextMenu);
    listPl->setModel(&model);
    chooseSource();
    refresh();
}

PlaylistMainForm::~PlaylistMainForm() = default;

void PlaylistMainForm::openLocal(const QString& path) {
    auto* local = new LocalPlaylistDb(path);
    store_.reset(local);
    local_ = local;
}

void PlaylistMainForm::chooseSource() {
    switch (source_ ? source_->type : 0) {
    case NodeAndroidDevice: {
        AndroidDevice& device = static_cast<_AndroidDeviceItemNode*>(source_)->device;
        if (!device.virtualFolder.isEmpty()) {
            openLocal(QDir(device.virtualFolder).filePath(kPlaylistsFile));
            return;
        }
        openLocal(device.cacheDir().filePath(kPlaylistsFile));
        QDateTime& loaded = device.lastLoad[AndroidDevice::Playlists];
        if (loaded.isValid())
            return;
        try {
            // A cancelled load leaves the time unset: the next page starts afresh.
            local_->deleteDatabase();
            ProgressForm form(tr("IDS_LOADING_ANDROID_PLAYLISTS"), this);
            AndroidLoadPlaylistsThread thread(&device, local_, &form, this);
            if (runWorker(form, thread))
                loaded = QDateTime::currentDateTime();
        } catch (const std::exception& e) {
            showErrorBox(e);
        }
        return;
    }
    case NodeIOSDevice: {
        IOSDevice& device = static_cast<_IOSDeviceItemNode*>(source_)->device;
        if (!device.offlineFolder.isEmpty()) {
            openLocal(QDir(device.offlineFolder).filePath(kPlaylistsFile));
            return;
        }
        const QString cached = device.cacheDir().absoluteFilePath(QStringLiteral("MediaLibrary.sqlitedb"));
        store_.reset(new IOSPlaylistDb(cached));
        QDateTime& loaded = device.lastLoad[IOSDevice::Playlists];
        if (loaded.isValid())
            return;
        ProgressForm form(QString(), this);
        if (runJob(form, [&] {
                const DeviceCancelScope cancel(&form);
                AfcConnection connection(device.device);
                connection.start();
                if (!downloadAfcSqliteDb(connection, kMediaLibrary, cached))
                    throw std::runtime_error(QStringLiteral("Can not load %1.").arg(kMediaLibrary).toStdString());
            }))
            loaded = QDateTime::currentDateTime();
        return;
    }
    case NodeLocalDatabase:
        openLocal(static_cast<_LocalDbItemNode*>(source_)->dir.filePath(kPlaylistsFile));
        return;
    default:
        return;
    }
}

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
    const int type = source_ ? source_->type : 0;
    return {
        PageCommand(":res/save-to-database.png",
                    [this](Rows rows) {
                        const bool any = listPl->selectionModel()->hasSelection();
                        backup(rows == Rows::Selected || any ? selectedPlaylists() : model.playlists);
                    })
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_PLAYLISTS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_PLAYLISTS"))
            .offeredIf(type == NodeAndroidDevice),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        if (rows == Rows::SelectedOrAll && !listPl->selectionModel()->hasSelection())
                            deleteAll();
                        else
                            deleteSelected();
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_PLAYLISTS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(type == NodeLocalDatabase),
    };
}

void PlaylistMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = event->size().width() - 23;
    listPl->header()->resizeSection(0, int(0.2 * w));
    listPl->header()->resizeSection(1, int(0.8 * w));
}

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

void PlaylistMainForm::backup(const QList<_Playlist>& list) {
    QString name;
    if (source_ && source_->type == NodeAndroidDevice)
        name = static_cast<_AndroidDeviceItemNode*>(source_)->device.displayName();
    else if (source_ && source_->type == NodeIOSDevice)
        name = static_cast<_IOSDeviceItemNode*>(source_)->device.deviceName;
    LocalDbSelForm chooser(this, LocalDbSelForm::proposedNameFor(name));
    if (execDialog(chooser) != 1)
        return;
    LocalPlaylistDb target(chooser.dbDir.filePath(kPlaylistsFile));
    ProgressForm form(tr("IDS_TITLE_BACKUPING_PLAYLISTS"), this);
    BackupPlaylistsThread thread(&target, list, &form, this);
    if (runWorker(form, thread))
        emit backupFinished(chooser.dbDir.dirName());
}

// All or none: the selected playlists go in one transaction.
void PlaylistMainForm::deleteSelected() {
    if (!local_ || !askQuestion(tr("IDS_CONFIRM_DEL_SEL_PLAYLISTS")))
        return;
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

void PlaylistMainForm::deleteAll() {
    if (!local_ || !askQuestion(tr("IDS_CONFIRM_DEL_ALL_PLAYLISTS")))
        return;
    try {
        local_->deleteDatabase();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    showInfoBox(tr("IDS_DEL_ALL_PLAYLISTS_SUC"));
    refresh();
    localDbChanged(source_);
}
