/*
 * Builds the call history page and loads its calls as soon as it is constructed. loadCalls chooses
 * the store. For an iOS device that is not stored, a device backup is taken and its call and
 * address-book files are copied into the device cache. Every other source opens a local calls
 * database, which a live Android phone first fills once per source. refreshCalls reads whichever
 * store was opened into the model, which sorts it newest first. commands() turns each toolbar or
 * row-menu choice into a call list and sends it to deletion, backup, file export, or a transfer to
 * an iPhone, an iTunes backup or an Android phone. localStore_ is set only when store_ is a local
 * database, and both delete paths check it first.
 */
#include "CallHistoryMainForm.h"

#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadCallsThread.h"
#include "android/workers/AndroidRestoreCallsThread.h"
#include "core/FileUtils.h"
#include "export/workers/ExportCallHistoryThread.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/LoadBkThread.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOS8RestoreCallsThread.h"
#include "ios/workers/RestoreCallsThread.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/workers/BackupCallsThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceLoads.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"
#include "ui/pagebase/iosdevicehelpers.h"
#include "ui/messages/transfernotes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

namespace {

// The backup files a call store is read from: the newer call store, else
// the older database (null when neither is there), then the address book.
QList<const BackupTreeNode*> callFiles(const BackupManifest& manifest) {
    const BackupTreeNode* calls =
        manifest.callHistoryStoreNode() ? manifest.callHistoryStoreNode() : manifest.callHistoryNode();
    return {calls, manifest.addressBookNode()};
}

}  // namespace

// The model is parented to the page and bound to the view before loadCalls runs, so the first
// refresh already appears in the list.
CallHistoryMainForm::CallHistoryMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("CallHistoryMainForm"));
    resize(709, 640);
    setWindowTitle(tr("Form"));
    // buildListPageBody hands back the tree view and the count label as a pair, which is unpacked
    // into the two public fields.
    std::tie(listCalls, lbCount) = buildListPageBody(this, "listCalls", 0, tr("Total: 0"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    setStyleSheet(appStyleSheet());
    // The view's own context-menu signal is routed to contextMenu, which only opens the row menu
    // over a selection.
    connect(listCalls, &MyTreeView::createContextMenu, this, &CallHistoryMainForm::contextMenu);
    listCalls->setModel(&model);
    // Loading can show dialogs and run workers from inside the constructor.
    loadCalls();
}

CallHistoryMainForm::~CallHistoryMainForm() = default;

void CallHistoryMainForm::loadCalls() {
    // With no source there is no store, so the count keeps its "Total: 0" text.
    if (source_.kind() == PageSource::Kind::None)
        return;
    // Only a live iOS device goes through a backup; a stored iOS device falls through to its local
    // calls database.
    if (source_.kind() == PageSource::Kind::IOS && !source_.stored()) {
        loadIOS();
        return;
    }
    // A phone's cache, a stored device and a local database hold "calls.db".
    auto* local = new LocalCallHistoryDb(source_.storeFile(NodeCallHistory));
    // store_ owns the database; localStore_ is a plain alias that stays valid only while store_
    // holds this object.
    store_.reset(local);
    localStore_ = local;
    // Only a live phone fills the cache; stored phones and local databases are read as they stand.
    if (source_.kind() == PageSource::Kind::Android && !source_.stored())
        loadAndroid();
    // The refresh runs even after a cancelled Android load and lists whatever the cache holds.
    refreshCalls();
}

void CallHistoryMainForm::loadAndroid() {
    // The load starts from an empty store; a cancelled one counts as not
    // loaded, so the next page empties the cache and loads again.
    source_.loadOnce(NodeCallHistory, [&] {
        // The && short-circuits, so if emptying the store fails the loading thread never starts
        // and the load counts as not done.
        return emptyStore(*localStore_) && runUnder<AndroidLoadCallsThread>(tr("IDS_LOADING_ANDROID_CALL_HISTORIES"),
                                                                             this, source_.android(), localStore_);
    });
}

void CallHistoryMainForm::loadIOS() {
    IOSDevice* device = source_.ios();
    // The settings check is skipped once this session holds a valid backup time. A failed check
    // returns with no store and no refresh.
    if (!source_.session()->backupTime.isValid() && !iosdevicehelpers::checkBackupSettings(*device, true, false, this))
        return;
    try {
        BackupManifest* manifest = iosdevicehelpers::sharedDeviceBackup(
            *device, *source_.session(), QCoreApplication::translate("QObject", "IDS_BACKUPING_IOS_DEVICE"), this);
        // Without a manifest the load stops before refreshCalls, so the list keeps what it showed.
        if (!manifest)
            return;
        ProgressForm form(tr("IDS_LOADING_CALL_HISTORY"), this);
        // The copy goes into the device cache, which is the folder the iOS call database is opened
        // from just below.
        LoadBkThread thread(manifest, callFiles(*manifest), device->cacheDir(), &form, this);
        // A cancelled or failed copy leaves store_ as it was, so the refresh shows the earlier
        // list or nothing.
        if (runWorker(form, thread))
            store_.reset(new IOSCallHistoryDb(device->cacheDir()));
    } catch (const std::exception& e) {
        showErrorBox(e);
        // Calls copied by an earlier run are still worth listing.
        store_.reset(new IOSCallHistoryDb(device->cacheDir()));
    }
    // This is reached after both success and a caught error.
    refreshCalls();
}

void CallHistoryMainForm::refreshCalls() {
    if (!store_)
        return;
    try {
        // If load throws, the model and the count keep their previous contents.
        QList<_CallRecord> calls = store_->load();
        const qsizetype count = calls.size();
        model.setCalls(calls);
        lbCount->setText(QStringLiteral("Total:%1").arg(count));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

// Copies out the records of the selected rows; rows whose index carries no node are skipped.
QList<_CallRecord> CallHistoryMainForm::selectedCalls() const {
    QList<_CallRecord> list;
    // selectedRows(0) yields one column-0 index per fully selected row, and that index carries the
    // row's node.
    for (const QModelIndex& index : listCalls->selectionModel()->selectedRows(0))
        if (auto* node = static_cast<ItemModelCall::_CallItemNode*>(index.internalPointer()))
            list.append(node->call);
    return list;
}

// For Rows::All the selection is never read and every call is returned. For Rows::Selected the
// selection is returned even when it is empty. For any other value the selection is used, or every
// call when nothing is selected.
QList<_CallRecord> CallHistoryMainForm::calls(Rows rows) const {
    QList<_CallRecord> list = rows == Rows::All ? QList<_CallRecord>() : selectedCalls();
    // For example, with 3 rows selected out of 50, SelectedOrAll gives the 3; with none selected
    // it gives all 50.
    return rows == Rows::Selected || !list.isEmpty() ? list : model.calls;
}

void CallHistoryMainForm::resizeEvent(QResizeEvent* event) {
    // Splits the width evenly over the five columns after reserving 23 pixels; a 709-pixel page
    // gives (709 - 23) / 5 = 137 per column.
    const int width = (event->size().width() - 23) / 5;
    for (int column = 0; column < ItemModelCall::ColumnCount; ++column)
        listCalls->setColumnWidth(column, width);
}

// Deletion -----------------------------------------------------------------

void CallHistoryMainForm::deleteCalls(const QList<_CallRecord>& list) {
    // Only a local call store is ever deleted from; a device's calls are not.
    if (!localStore_ || !askQuestion(tr("IDS_CONFIRM_DEL_SEL_CALLS")))
        return;
    // All chosen calls or none: the user must never have to find out which
    // half of a selection went.
    if (!deleteInOneTransaction(*localStore_, [&] {
            // Each call is removed by its id, so two records that share an id are handled by the
            // same delete.
            for (const _CallRecord& call : list)
                localStore_->deleteCall(call.id);
            return true;
        }))
        return;
    // Success is reported before the list is reread from the store.
    showInfoBox(tr("IDS_DEL_SEL_CALLS_SUC"));
    refreshCalls();
    // Other views of this source are told only after the transaction has gone through.
    localDbChanged(source_);
}

void CallHistoryMainForm::deleteAllCalls() {
    // deleteWholeStore asks and reports with the two texts; false means the user declined or the
    // deletion failed, and then nothing is refreshed.
    if (!localStore_ ||
        !deleteWholeStore(*localStore_, tr("IDS_CONFIRM_DEL_ALL_CALLS"), tr("IDS_DEL_ALL_CALLS_SUC")))
        return;
    refreshCalls();
    localDbChanged(source_);
}

// Backup and export --------------------------------------------------------

void CallHistoryMainForm::backupCalls(QList<_CallRecord>* list) {
    // The worker type and the store type are fixed here; the flow opens or creates the local
    // database for this source and this node.
    transferflow::toLocalDb<LocalCallHistoryDb, BackupCallsThread>(this, source_, NodeCallHistory,
                                                                   tr("IDS_TITLE_BACKUPING_CALLS"), list);
}

QString CallHistoryMainForm::defaultExportPath() {
    // The name carries a 14-digit time stamp and no suffix; exportFileName adds one according to
    // the filter chosen.
    return QDir::home().filePath(QStringLiteral("call_histories-%1")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
}

QString CallHistoryMainForm::exportFileName(const QString& path, int filterIndex) {
    static const char* const suffixes[] = {".txt", ".csv"};
    // An index outside the two filters, such as -1 from an unknown filter, gives an empty name,
    // and exportCalls stops.
    if (filterIndex < 0 || filterIndex > 1)
        return QString();
    // A name that already has a suffix is kept as it is, even if the suffix does not match the
    // filter: "calls.txt" under the CSV filter stays "calls.txt".
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    // For example, "calls" under filter 1 becomes "calls.csv".
    return path + QLatin1String(suffixes[filterIndex]);
}

void CallHistoryMainForm::exportCalls(const QList<_CallRecord>& list) {
    const QStringList filters = {tr("Text Files(*.txt)"), tr("CSV Files(*.csv)")};
    // The dialog opens with the CSV filter chosen, and it writes the user's filter back into
    // selected.
    QString selected = filters[1];
    const QString answer =
        askSaveFileName(nullptr, QString(), defaultExportPath(), filters.join(QStringLiteral(";;")), &selected);
    if (answer.isEmpty())
        return;
    // indexOf gives -1 when the returned filter text is not one of the two, and that aborts the
    // export.
    const QString named = exportFileName(answer, int(filters.indexOf(selected)));
    if (named.isEmpty())
        return;
    // Both the typed answer and the completed name are passed; an empty result means the user
    // declined to replace an existing file.
    const QString path = confirmExportPath(answer, named, tr("IDS_FILE_%1_EXISTS_REPLACE"));
    if (path.isEmpty())
        return;
    // The progress dialog has no parent widget, as does the save dialog above.
    ProgressForm form(tr("IDS_TITLE_EXPORT_CALL_HISTORIES"), nullptr);
    ExportCallHistoryThread thread(list, path, &form);
    runWorker(form, thread);
}

// Transfers ----------------------------------------------------------------

QDir CallHistoryMainForm::extractionFolder(const QString& backupId) {
    // Beside the user's other caches, not in the shared temporary folder:
    // the copies hold the user's calls and address book.
    QDir folder(appDataDir().filePath(QStringLiteral("backup_extract/") + cacheFolderName(backupId)));
    // mkpath creates every missing folder on the way, including backup_extract.
    folder.mkpath(QStringLiteral("."));
    // Both the backup's own folder and the backup_extract folder above it are made owner-only.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(folder.absoluteFilePath(QStringLiteral("..")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

int CallHistoryMainForm::mergeIntoBackup(BackupManifest& manifest, const QList<_CallRecord>& list) {
    // Each backup id has its own folder, so copies from different backups do not mix.
    const QDir extraction = extractionFolder(manifest.backupId());
    {
        ProgressForm form(tr("Copying the backup's call history..."), this);
        LoadBkThread copy(&manifest, callFiles(manifest), extraction, &form, this);
        // A cancelled or failed copy skips the merge entirely.
        if (!runWorker(form, copy))
            return -1;
    }
    ProgressForm form(tr("IDS_RESTORING_CALLS_TO_IOS_DEVICE"), this);
    // When the backup has the newer call store, it is merged directly in the backup folder.
    // Otherwise the older database copied into the extraction folder is merged.
    if (manifest.callHistoryStoreNode()) {
        IOS8RestoreCallsThread merge(list, manifest.folder(), &form, this);
        // restoredCount is read only after a completed run; a failed run gives -1.
        return runWorker(form, merge) ? merge.restoredCount : -1;
    }
    RestoreCallsThread merge(list, extraction, manifest.folder(), &form, this);
    return runWorker(form, merge) ? merge.restoredCount : -1;
}

void CallHistoryMainForm::transferToIOS(const QList<_CallRecord>& list) {
    // The value stays -1 unless the merge step ran and completed.
    int added = -1;
    transferflow::BackupTransfer transfer;
    // The note is shown for every device and the flow always goes on.
    transfer.confirm = [](const IOSDevice&) {
        showInfoBox(transfernotes::withGuideLink(
            QCoreApplication::translate("QObject", "IDS_IPHONE_CONNECT_NOTE_PASSCODE_WHEN_RESTORE")));
        return true;
    };
    // The merge captures list and added by reference, so it must run while this call is still on
    // the stack.
    transfer.merge = [&](BackupManifest& backup, const IOSDevice&) {
        added = mergeIntoBackup(backup, list);
        return added >= 0;
    };
    // The count is shown only when the whole flow succeeds, and by then the merge has set it.
    if (transferflow::toIPhoneByBackup(this, source_, transfer))
        showInfoBox(tr("IDS_SUC_RESTORE_%1_CALL_HISTORY_TO_IOS").arg(added));
}

void CallHistoryMainForm::exportToItunesBackup(const QList<_CallRecord>& list) {
    // A null result means there is no backup to merge into, or it is encrypted, for which the
    // given message is used.
    const QSharedPointer<BackupManifest> backup = transferflow::itunesBackupToMergeInto(
        this, tr("Failed to export Call history to iTunes backup because your current iTunes backup is encrypted."));
    if (!backup)
        return;
    const int added = mergeIntoBackup(*backup, list);
    // A cancelled or failed merge returns -1 and shows nothing here.
    if (added >= 0)
        showInfoBox(tr("Successfully exported %1 new Call history.").arg(added));
}

void CallHistoryMainForm::transferToAndroid(const QList<_CallRecord>& list) {
    // The factory builds the restore worker for the phone and store that the flow picks; its
    // lambda captures list by reference.
    transferflow::toAndroid<LocalCallHistoryDb>(
        this, source_, NodeCallHistory, tr("IDS_TRANSFER_CALLS_TO_ANDROID"), nullptr,
        [&](AndroidDevice* phone, LocalCallHistoryDb* store, ProgressForm* form) {
            return std::make_unique<AndroidRestoreCallsThread>(phone, store, list, form, nullptr);
        });
}

// Actions and menus --------------------------------------------------------

QList<PageCommand> CallHistoryMainForm::commands() {
    const PageSource::Kind kind = source_.kind();
    // Transfers to an iPhone are enabled only when such a target is present, and offered only for
    // the source kinds named below.
    const bool iPhone = source_.hasTarget(PageSource::Kind::IOS);
    // Adapts a member taking a call list into a handler taking a Rows value, resolved through
    // calls().
    const auto on = [this](void (CallHistoryMainForm::*op)(const QList<_CallRecord>&)) {
        return [this, op](Rows rows) { (this->*op)(calls(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/save-to-database.png",
                    [this](Rows rows) {
                        // The list is not const because backupCalls takes it by pointer.
                        QList<_CallRecord> list = calls(rows);
                        backupCalls(&list);
                    })
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_CALLS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_CALLS"))
            .offeredIf(kind == PageSource::Kind::Android),
        PageCommand(":res/a2i.png", on(&CallHistoryMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarA2I", tr("IDS_MI_TOOLBAR_TRANSFER_A2I"))
            .at(Place::RowMenu, "miA2I", tr("IDS_MI_TRANSFER_A2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == PageSource::Kind::Android),
        // The tool bar's entry takes every call, a selection or not.
        PageCommand("", on(&CallHistoryMainForm::exportToItunesBackup))
            .at(Place::Toolbar, "miAll2Itunes", tr("Export Call History to iTunes Backup"), Rows::All)
            .at(Place::RowMenu, "mi2Itunes", tr("Export Call History to iTunes Backup"))
            .offeredIf(kind == PageSource::Kind::LocalDb),
        PageCommand(":res/db2i.png", on(&CallHistoryMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == PageSource::Kind::LocalDb),
        PageCommand(":res/mi_export-sms.png", on(&CallHistoryMainForm::exportCalls))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_CALLS"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_CALLS"))
            .offeredIf(kind == PageSource::Kind::Android || kind == PageSource::Kind::LocalDb),
        // With nothing selected the tool bar's entry deletes the whole store.
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        // Delete always reads the selection itself and ignores rows, except to
                        // choose between deleting the selection and deleting all.
                        const QList<_CallRecord> selected = calls(Rows::Selected);
                        // Only SelectedOrAll with an empty selection wipes the store; any other
                        // combination deletes just the selected calls.
                        if (rows == Rows::SelectedOrAll && selected.isEmpty())
                            deleteAllCalls();
                        else
                            deleteCalls(selected);
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_CALLS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(kind == PageSource::Kind::LocalDb),
    } + unofferedTransfers(on(&CallHistoryMainForm::transferToIOS), on(&CallHistoryMainForm::transferToAndroid));
}

void CallHistoryMainForm::contextMenu() {
    // With nothing selected, a right-click shows no menu.
    if (!selectedCalls().isEmpty())
        showContextMenu(Place::RowMenu);
}
