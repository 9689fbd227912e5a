/*
 * Builds and runs the file-system page's tree. The constructor fills the model from one of three
 * sources: a stored folder read recursively, an Android phone's root listing, or an iOS device's
 * app list and media root. Later, folders are listed when the user selects or expands them. Each
 * device job runs under a ProgressForm with Cancel through onPhone, onDevice or runJob, with
 * deviceBusy_ set so listOnDemand drops requests that arrive meanwhile. The model's nodes point
 * into the _FileItem trees under top_, so rows are always removed before their items are deleted.
 * Export, import and delete act on selected items, then bring the tree and model back in line.
 */
#include "FileSysMainForm.h"

#include "android/AndroidDevice.h"
#include "android/CancelScope.h"
#include "android/workers/AndroidDownloadFilesThread.h"
#include "android/workers/AndroidLoadFileSys.h"
#include "core/FileItem.h"
#include "core/FileUtils.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/IOSDevice.h"
#include "ios/device/mobiledevice_apps.h"
#include "ios/workers/DeviceCancelScope.h"
#include "ios/workers/IOSDownloadAfcFilesThread.h"
#include "ios/workers/IOSLoadFilesSysThread.h"
#include "ios/workers/IOSUploadAfcFilesThread.h"
#include "ios/workers/afcfilelisting.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/MultiSelFileDialog.h"
#include "ui/pagebase/RunWorker.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

using Node = AbsTreeItemModel::_ItemNode;
using FileNode = ItemModelFileSys::_FileItemNode;

// Returns the item's text when it has one, as the iOS top rows and app rows do, and otherwise its
// name.
QString displayName(const _FileItem* item) {
    return item->text.isEmpty() ? item->name : item->text;
}

// Lower-casing both names at every comparison makes sorting a folder of
// thousands cost tens of milliseconds: the listing jobs sort off the GUI
// thread, and a sorted list is left as it is.
void sortItems(QList<_FileItem*>& items) {
    // The order check is one linear pass. The sort is stable, so names the comparison treats as
    // equal keep the order the listing produced.
    if (!std::is_sorted(items.begin(), items.end(), fileItemNameLessThan))
        std::stable_sort(items.begin(), items.end(), fileItemNameLessThan);
}

}  // namespace

FileSysMainForm::FileSysMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("FileSysMainForm"));
    resize(907, 640);
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    treeFiles = new MyTreeView(this);
    treeFiles->setObjectName(QStringLiteral("treeFiles"));
    treeFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeFiles->setIndentation(20);
    // Stretching is off because resizeEvent sets all four column widths itself.
    treeFiles->header()->setStretchLastSection(false);
    layout->addWidget(treeFiles);

    connect(treeFiles, &MyTreeView::doubleClicked, this, &FileSysMainForm::dbClicked);
    connect(treeFiles, &MyTreeView::onSelectionChanged, this, &FileSysMainForm::onFileSelectionChanged);
    connect(treeFiles, &MyTreeView::createContextMenu, this, &FileSysMainForm::contextMenu);
    // An unlisted folder shows an expander; opening it lists it once the view
    // has finished expanding (expandAll emits from inside its layout).
    connect(treeFiles, &MyTreeView::expanded, this, [this](const QModelIndex& index) {
        // A persistent index follows its row if rows change before the queued call runs. An index
        // that became invalid gives nodeAt a null node, so nothing is listed.
        QMetaObject::invokeMethod(
            this, [this, folder = QPersistentModelIndex(index)] { listOnDemand(folder); }, Qt::QueuedConnection);
    });
    treeFiles->setModel(&model);

    // Exactly one branch builds the tree. A source that matches none of them leaves the page
    // empty.
    if (source_.stored())
        buildStored(source_.storeFile(NodeFileSystem), nullptr, nullptr);
    else if (source_.live(PageSource::Kind::Android))
        buildPhone();
    else if (source_.live(PageSource::Kind::IOS))
        buildIOS();
    // Signals the view once for all the rows the build added.
    model.emitLayoutChanged();
}

FileSysMainForm::~FileSysMainForm() {
    // The lister and the connection go before the items, and the connection is closed explicitly
    // before it is destroyed.
    lister_.reset();
    if (afc_)
        afc_->close();
    afc_.reset();
    // The model points at the items: its rows go first.
    model.removeChildren(nullptr);
    qDeleteAll(top_);
}

QList<PageCommand> FileSysMainForm::commands() {
    // Import and delete are offered only for a live iOS device. Export is offered for every source
    // of Android kind.
    const bool iosDevice = source_.live(PageSource::Kind::IOS);
    return {
        PageCommand(":res/import-files.png", [this](Rows) { importFiles(); })
            .at(Place::Toolbar, "miImport", tr("IDS_IMPORT_FILES"))
            .at(Place::RowMenu, "miImport", tr("IDS_IMPORT_FILES"))
            .offeredIf(iosDevice),
        PageCommand(":res/shell/mi_delete.png", [this](Rows) { deleteItems(selectedItems()); })
            .at(Place::Toolbar, "miDelete", tr("IDS_DELETE_FILES"))
            .at(Place::RowMenu, "miDelete", tr("IDS_DELETE_FILES"))
            .offeredIf(iosDevice),
        // The tool bar's entry with nothing selected exports the top items.
        PageCommand(":res/mi_export-sms.png",
                    [this](Rows rows) {
                        const bool any = treeFiles->selectionModel()->hasSelection();
                        exportItems(rows == Rows::Selected || any ? selectedItems() : top_);
                    })
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_EXPORT_FILES"))
            .at(Place::RowMenu, "miExport", tr("IDS_EXPORT_FILES"))
            .offeredIf(source_.kind() == PageSource::Kind::Android),
    };
}

void FileSysMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    // The width minus 23 is split 45/20/20/15 percent. At a width of 923, w is 900 and the columns
    // get 405, 180, 180 and 135.
    const int w = event->size().width() - 23;
    QHeaderView* header = treeFiles->header();
    header->resizeSection(0, int(0.45 * w));
    header->resizeSection(1, int(0.2 * w));
    header->resizeSection(2, int(0.2 * w));
    header->resizeSection(3, int(0.15 * w));
}

// Links are neither listed nor entered, so a loop or a link out of the
// stored folder never reaches the tree or an export.
void FileSysMainForm::buildStored(const QDir& folder, _FileItem* parent, FileNode* parentNode) {
    // Hidden entries are included. Sorting by name gives the tree its order, so this path needs no
    // sortItems pass.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                             QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The item's path is the absolute path on the computer, which copyStoredItem later copies
        // from.
        auto* item = new _FileItem(parent, entry.isDir(), entry.absoluteFilePath(), QString(), true, true, true);
        item->size = entry.isDir() ? 0 : entry.size();
        item->time = entry.lastModified();
        if (parent)
            parent->children.append(item);
        else
            top_.append(item);
        FileNode* node = model.addFileNode(parentNode, item);
        // Marked loaded because the recursion below fills the whole subtree now, leaving nothing
        // to list on demand.
        node->loaded = true;
        if (entry.isDir())
            buildStored(QDir(entry.absoluteFilePath()), item, node);
    }
}

void FileSysMainForm::buildPhone() {
    // Kept after the build for on-demand listings and for the export's load worker.
    lister_ = std::make_unique<AndroidLoadFileSys>(source_.android(), nullptr);
    QList<_FileItem*> items;
    // A null parent makes listFolder return the root entries as a new list. They become top_ only
    // if the job reports success.
    if (!onPhone(tr("Reading the Android phone's folders..."), [&items](AndroidLoadFileSys& lister) {
            items = lister.listFolder(QStringLiteral("/"), nullptr);
            sortItems(items);
        })) {
        qDeleteAll(items);  // a Cancel that came after the listing
        return;
    }
    top_ = items;
    for (_FileItem* item : top_) {
        // canDelete is cleared on every top entry of the phone.
        item->canDelete = false;
        model.addFileNode(nullptr, item);
    }
}

void FileSysMainForm::buildIOS() {
    // "Applications" has no path, and its children are the user apps, each at "/" inside its own
    // container. "Media" is the device root "/" with an empty appId.
    auto* apps = new _FileItem(nullptr, true, QString(), tr("Applications"), false, false, false);
    auto* media = new _FileItem(nullptr, true, QStringLiteral("/"), tr("Media"), true, true, false);
    top_ = {apps, media};
    FileNode* appsNode = model.addFileNode(nullptr, apps);
    // Both top nodes count as loaded because their children are added right here.
    appsNode->loaded = true;
    FileNode* mediaNode = model.addFileNode(nullptr, media);
    mediaNode->loaded = true;
    // The device is asked off the GUI thread: one round trip per entry.
    QList<IOSAppEntry> entries;
    // The empty appId selects the media-area connection, which the job below starts and lists into
    // media.
    AfcConnection* connection = connectionFor(QString());
    const QScopedValueRollback busy(deviceBusy_, true);
    ProgressForm form(tr("Reading the iPhone's apps and files..."), this);
    const bool listed = runJob(form, [&] {
        const DeviceCancelScope cancel(&form);
        entries = listInstalledUserApps(source_.ios()->device);
        connection->start();
        listAfcFolder(*connection, QStringLiteral("/"), media, QString());
    });
    // Apps are sorted by lower-cased name. The sort is stable, so names equal apart from case keep
    // the device's order.
    std::stable_sort(entries.begin(), entries.end(), [](const IOSAppEntry& a, const IOSAppEntry& b) {
        return a.name.toLower() < b.name.toLower();
    });
    // App rows are added even after a failure or cancel, from whatever the job stored in entries.
    for (const IOSAppEntry& app : entries) {
        // App rows are left unloaded. Selecting one lists "/" of that app's container through
        // onDevice, using its identifier as appId.
        auto* item = new _FileItem(apps, true, QStringLiteral("/"), app.name, false, true, false, app.identifier);
        apps->children.append(item);
        model.addFileNode(appsNode, item);
    }
    if (listed) {
        for (_FileItem* child : media->children)
            model.addFileNode(mediaNode, child);
    } else {
        // Listed again when the user selects it.
        qDeleteAll(media->children);
        media->children.clear();
        mediaNode->loaded = false;
    }
}

bool FileSysMainForm::onPhone(const QString& title, const std::function<void(AndroidLoadFileSys&)>& job) {
    // Needs lister_, which only buildPhone creates, so this runs only for a live Android source.
    AndroidLoadFileSys& lister = *lister_;
    const QScopedValueRollback busy(deviceBusy_, true);
    ProgressForm form(title, this);
    return runJob(
        form,
        [&] {
            // Gives the scope a check of the form's Cancel state for as long as job runs.
            const CancelScope cancel([&form] { return form.cancelled(); });
            job(lister);
        },
        &lister);
}

bool FileSysMainForm::onDevice(const QString& appId, const QString& title,
                               const std::function<void(AfcConnection&)>& job) {
    AfcConnection* connection = connectionFor(appId);
    // With no connection, as for a source that is not a live iOS device, the job is skipped and
    // false is returned.
    if (!connection)
        return false;
    const QScopedValueRollback busy(deviceBusy_, true);
    ProgressForm form(title, this);
    return runJob(form, [&] {
        const DeviceCancelScope cancel(&form);
        // Starting inside the job puts a slow or failing start under the progress dialog and its
        // Cancel.
        connection->start(appId);
        job(*connection);
    });
}

AfcConnection* FileSysMainForm::connectionFor(const QString& appId) {
    if (!source_.live(PageSource::Kind::IOS))
        return nullptr;
    // Asking for another container closes and replaces the connection, so moving between an app
    // and the media area reconnects each time.
    if (!afc_ || afcAppId_ != appId) {
        if (afc_)
            afc_->close();
        afc_ = std::make_unique<AfcConnection>(source_.ios()->device);
        afcAppId_ = appId;
    }
    return afc_.get();
}

FileNode* FileSysMainForm::nodeAt(const QModelIndex& index) const {
    // Maps the index to column 0 of the same row, so a click in any column yields that row's node.
    return index.isValid() ? static_cast<FileNode*>(model.index(index.row(), 0, index.parent()).internalPointer())
                           : nullptr;
}

void FileSysMainForm::addChildRows(FileNode* node) {
    // After a listing job this is one is_sorted pass. It does real sorting when listInto finds
    // children that were already present.
    sortItems(node->item->children);
    for (_FileItem* child : node->item->children)
        model.addFileNode(node, child);
    node->loaded = true;
    model.emitLayoutChanged();
}

bool FileSysMainForm::listInto(FileNode* node) {
    _FileItem* item = node->item;
    // A file, or a folder that already has children, skips the device and only gets its rows and
    // the loaded flag.
    if (item->isFolder && item->children.isEmpty()) {
        const QString title = tr("Reading the folder %1...").arg(displayName(item));
        // Uses the phone's lister for a live Android source. Otherwise it uses the connection for
        // the item's container, and onDevice fails for any non-iOS source.
        const bool listed = source_.live(PageSource::Kind::Android)
                                ? onPhone(title,
                                          [item](AndroidLoadFileSys& lister) {
                                              lister.listFolder(item->path, item);
                                              sortItems(item->children);
                                          })
                                : onDevice(item->appId, title, [item](AfcConnection& connection) {
                                      listAfcFolder(connection, item->path, item, item->appId);
                                      sortItems(item->children);
                                  });
        if (!listed) {
            // Failed (the dialog said why) or cancelled: left unlisted.
            qDeleteAll(item->children);
            item->children.clear();
            return false;
        }
    }
    addChildRows(node);
    return true;
}

void FileSysMainForm::onFileSelectionChanged(const QItemSelection& selected, const QItemSelection&) {
    // Only the first newly selected index is listed, so a multi-row selection lists at most one
    // folder.
    const QModelIndexList indexes = selected.indexes();
    if (!indexes.isEmpty())
        listOnDemand(indexes.first());
}

void FileSysMainForm::listOnDemand(const QModelIndex& index) {
    // A request that arrives while a device job runs (queued, or from a
    // programmatic expansion) is dropped: the connection is in use, and the
    // user still lists the folder by selecting it.
    if ((!source_.live(PageSource::Kind::Android) && !source_.live(PageSource::Kind::IOS)) || deviceBusy_)
        return;
    FileNode* node = nodeAt(index);
    // A node that is already loaded, or a null node from an invalid index, is ignored.
    if (node && !node->loaded)
        listInto(node);
}

QList<_FileItem*> FileSysMainForm::selectedItems() const {
    // For example, when folder A and its file A/b are both selected, A/b's walk up finds A
    // selected. Only A is returned, so an export never copies b twice.
    const QModelIndexList rows = treeFiles->selectionModel()->selectedRows(0);
    QList<_FileItem*> items;
    for (const QModelIndex& row : rows) {
        bool covered = false;
        for (QModelIndex up = row.parent(); up.isValid() && !covered; up = up.parent())
            covered = treeFiles->selectionModel()->isRowSelected(up.row(), up.parent());
        if (!covered)
            items.append(static_cast<FileNode*>(row.internalPointer())->item);
    }
    return items;
}

void FileSysMainForm::contextMenu() {
    showContextMenu(Place::RowMenu);
}

void FileSysMainForm::dbClicked(const QModelIndex& index) {
    // A double-click exports just that row's item, file or folder.
    if (FileNode* node = nodeAt(index))
        exportItems({node->item});
}

void FileSysMainForm::exportItems(const QList<_FileItem*>& items) {
    if (!source_.android() && !source_.ios())
        return;
    const QScopedValueRollback busy(deviceBusy_, true);  // the workers fill the items
    QString appId;
    bool first = true;
    for (const _FileItem* item : items) {
        // Every item must be exportable and share one appId, taken from the first item, because
        // one connection serves the whole export. Any mismatch stops before the folder prompt.
        if (!item->canExport) {
            showWarningBox(tr("IDS_CAN_EXPORT_FILE_DIR_%1").arg(displayName(item)));
            return;
        }
        if (first) {
            appId = item->appId;
            first = false;
        } else if (item->appId != appId) {
            showWarningBox(tr("IDS_CANNOT_EXPORT_FILE_%1_TOGETHER").arg(displayName(item)));
            return;
        }
    }
    const QString chosen = askExistingDirectory(this, QString(), QDir::home().absolutePath());
    // Nothing chosen ends the export.
    if (chosen.isEmpty())
        return;
    const QDir target(chosen);
    // Creates the chosen folder if it does not exist yet.
    QDir().mkpath(target.absolutePath());
    if (source_.stored()) {
        exportStored(items, target);
        return;
    }
    if (source_.live(PageSource::Kind::Android)) {
        {
            ProgressForm form(tr("IDS_LOADING_FILES_SCHEMA"), this);
            // The first worker fills the items with the lister, and the second downloads them. A
            // failed or cancelled load skips the download.
            AndroidLoadFileSysThread load(lister_.get(), items, &form, this);
            if (!runWorker(form, load))
                return;
        }
        ProgressForm form(tr("IDS_DOWNLOADING_FILES"), this);
        AndroidDownloadFilesThread download(source_.android(), items, target, &form, this);
        runWorker(form, download);
        return;
    }
    {
        // The empty job only starts the connection for appId under its own dialog, so the load
        // worker below gets a started connection.
        if (!onDevice(appId, tr("Opening the iPhone's files..."), [](AfcConnection&) {}))
            return;
        ProgressForm form(tr("IDS_LOADING_FILES_SCHEMA"), this);
        IOSLoadFilesSysThread load(connectionFor(appId), items, &form, this);
        if (!runWorker(form, load))
            return;
    }
    ProgressForm form(tr("IDS_DOWNLOADING_FILES"), this);
    IOSDownloadAfcFilesThread download(source_.ios(), items, target, &form, this);
    runWorker(form, download);
}

namespace {

// Copies a stored item (a folder with its listed subtree) into folder under
// a safe, unused name; the paths that failed are added to failed.
int copyStoredItem(const _FileItem* item, const QDir& folder, QStringList& failed) {
    // When the safe name comes out empty, "unnamed" is used instead.
    QString name = safeFileName(item->name);
    if (name.isEmpty())
        name = QStringLiteral("unnamed");
    const QString target = uniqueFilePath(folder.filePath(name));
    if (!item->isFolder) {
        // QFile::copy does not overwrite an existing target. It fails instead, and the source path
        // is recorded.
        if (QFile::copy(item->path, target))
            return 1;
        failed << item->path;
        return 0;
    }
    // When the folder cannot be made, its whole subtree is reported as this one path.
    if (!QDir().mkpath(target)) {
        failed << item->path;
        return 0;
    }
    // Only files are counted. A folder adds what its children add, so a folder with two copied
    // files and one failed one returns 2.
    int copied = 0;
    for (const _FileItem* child : item->children)
        copied += copyStoredItem(child, QDir(target), failed);
    return copied;
}

}  // namespace

void FileSysMainForm::exportStored(const QList<_FileItem*>& items, const QDir& target) {
    QStringList failed;
    int copied = 0;
    for (const _FileItem* item : items)
        copied += copyStoredItem(item, target, failed);
    // The copied count is shown only when nothing failed. Otherwise the error lists the failed
    // source paths, one per line.
    if (failed.isEmpty()) {
        showInfoBox(tr("IDS_SUC_DOWNLOAD_%1_FILES").arg(copied));
        return;
    }
    showErrorBox(BoxText::rich(tr("IDS_FAILED_COPY_FILES_%1")).arg(failed.join(QLatin1Char('\n'))));
}

void FileSysMainForm::importFiles() {
    if (!source_.live(PageSource::Kind::IOS))
        return;
    const QScopedValueRollback busy(deviceBusy_, true);
    // The target is the current row, not the selection.
    FileNode* node = nodeAt(treeFiles->currentIndex());
    if (!node || !node->item->isFolder) {
        showWarningBox(tr("IDS_PLEASE_SEL_FOLDER_TO_UPLOAD"));
        return;
    }
    if (!node->item->canImport) {
        showWarningBox(tr("IDS_CANT_IMPORT_FILES_TO_DIR_%1").arg(displayName(node->item)));
        return;
    }
    MultiSelFileDialog dialog;
    // A result of 1 is QDialog::Accepted, and anything else ends the import.
    if (execDialog(dialog) != 1)
        return;
    QList<QFileInfo> files;
    for (const QString& path : dialog.selectedFiles())
        files.append(QFileInfo(path));
    {
        ProgressForm form(tr("IDS_TITLE_UPLOAD_FILES_TO_IOS"), this);
        // The folder's path and appId decide where on the device the files go.
        IOSUploadAfcFilesThread upload(source_.ios(), node->item->path, node->item->appId, files, &form, this);
        runWorker(form, upload);
    }
    // The folder is relisted whatever the upload's outcome, so the tree shows what actually
    // reached the device.
    refreshFolder(node);
}

void FileSysMainForm::refreshFolder(FileNode* node) {
    // Rows go first because the model's nodes point at the items deleted next.
    model.removeChildren(node);
    qDeleteAll(node->item->children);
    node->item->children.clear();
    node->loaded = false;
    // The folder is expanded only after a successful relisting. The node is then loaded, so the
    // queued listOnDemand from the expansion does nothing.
    if (listInto(node))
        treeFiles->expand(model.indexOfNode(node));
}

void FileSysMainForm::deleteItems(const QList<_FileItem*>& items) {
    if (!source_.live(PageSource::Kind::IOS))
        return;
    const QScopedValueRollback busy(deviceBusy_, true);
    if (items.isEmpty()) {
        showWarningBox(tr("IDS_NO_FILES_TO_DELETE"));
        return;
    }
    for (const _FileItem* item : items)
        if (!item->canDelete) {
            showWarningBox(tr("IDS_CAN_NOT_DEL_FILE_%1").arg(displayName(item)));
            return;
        }
    if (!askQuestion(tr("IDS_CONFIRM_TO_DELETE_SEL_FILES")))
        return;
    // Off the GUI thread: a folder is removed entry by entry on the device.
    QStringList failed;
    QList<_FileItem*> removed;
    ProgressForm form(tr("Deleting files from the iPhone..."), this);
    const bool done = runJob(form, [&] {
        const DeviceCancelScope cancel(&form);
        for (_FileItem* item : items) {
            // Throwing abandons the remaining items. Items already in removed are still taken out
            // of the tree below.
            if (form.cancelled())
                throw -1;
            // Items may come from different containers, so the connection is looked up for each
            // one. connectionFor replaces it whenever the appId changes.
            AfcConnection* connection = connectionFor(item->appId);
            try {
                connection->start(item->appId);
            } catch (const std::exception&) {
                // Kept unstarted: the next request tries to start it again.
            }
            try {
                // An unstarted connection or a false result marks the item as failed without
                // stopping the loop.
                if (connection->isStarted() && removeAfcPathRecursively(*connection, item->path))
                    removed << item;
                else
                    failed << displayName(item);
            } catch (const std::exception& e) {
                // A device that lists a name which loops or climbs, say.
                failed << displayName(item) + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
    });
    // What went before a cancel is gone from the device and from the tree.
    for (_FileItem* item : std::as_const(removed)) {
        if (FileNode* node = nodeOfItem(item))
            model.removeNode(node);
        // A top item has no parent, so it is taken out of top_.
        QList<_FileItem*>& siblings = item->parent ? item->parent->children : top_;
        siblings.removeOne(item);
        delete item;
    }
    // After a cancel or failed job, no summary is shown.
    if (!done)
        return;
    if (failed.isEmpty())
        showInfoBox(tr("IDS_DELETE_FILES_SUC"));
    else
        showWarningBox(BoxText::rich(tr("IDS_DELETE_FILES_FAILED_%1")).arg(failed.join(QLatin1Char('\n'))));
}

// Searches every node linearly, once per removed item.
FileNode* FileSysMainForm::nodeOfItem(const _FileItem* item) const {
    for (Node* node : model.allNodes())
        if (static_cast<FileNode*>(node)->item == item)
            return static_cast<FileNode*>(node);
    return nullptr;
}
