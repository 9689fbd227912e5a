#include "CallHistoryMainForm.h"

#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadCallsThread.h"
#include "android/workers/AndroidRestoreCallsThread.h"
#include "core/FileUtils.h"
#include "export/workers/ExportCallHistoryThread.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/backup/workers/IOSMobileRestoreThread.h"
#include "ios/backup/workers/LoadBkThread.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOS8RestoreCallsThread.h"
#include "ios/workers/RestoreCallsThread.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/workers/BackupCallsThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/LoadItunesBackupDlg.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferTargets.h"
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

namespace {

using Node = AbsTreeItemModel::_ItemNode;

const QString kCallsFile = QStringLiteral("calls.db");

QString qobjectText(const char* key) {
    return QCoreApplication::translate("QObject", key);
}

// The backup files a call store is read from: the newer call store, else
// the older database (null when neither is there), then the address book.
QList<const BackupTreeNode*> callFiles(const BackupManifest& manifest) {
    const BackupTreeNode* calls =
        manifest.callHistoryStoreNode() ? manifest.callHistoryStoreNode() : manifest.callHistoryNode();
    return {calls, manifest.addressBookNode()};
}

}  // namespace

CallHistoryMainForm::CallHistoryMainForm(Node* source, Node* devicesRoot, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source), devicesRoot_(devicesRoot) {
    setObjectName(QStringLiteral("CallHistoryMainForm"));
    resize(709, 640);
    setWindowTitle(tr("Form"));
    const auto [widget, layout] = buildPageBody(this);
    listCalls = newPageList(widget, "listCalls", 0);
    // The page sizes every column itself (resizeEvent).
    listCalls->header()->setStretchLastSection(false);
    lbCount = new QLabel(tr("Total: 0"), widget);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(listCalls);
    layout->addWidget(lbCount);

    setStyleSheet(appStyleSheet());
    connect(listCalls, &MyTreeView::createContextMenu, this, &CallHistoryMainForm::contextMenu);
    listCalls->setModel(&model);
    loadCalls();
}

CallHistoryMainForm::~CallHistoryMainForm() = default;

CallHistoryMainForm::Source CallHistoryMainForm::sourceKind() const {
    switch (source_ ? source_->type : 0) {
    case NodeAndroidDevice:
        return Source::Android;
    case NodeIOSDevice:
        return Source::IOS;
    case NodeLocalDatabase:
        return Source::LocalDb;
    default:
        return Source::Other;
    }
}

AndroidDevice* CallHistoryMainForm::androidDevice() const {
    return &static_cast<_AndroidDeviceItemNode*>(source_)->device;
}

IOSDevice* CallHistoryMainForm::iosDevice() const {
    return &static_cast<_IOSDeviceItemNode*>(source_)->device;
}

void CallHistoryMainForm::openLocal(const QDir& folder) {
    auto* local = new LocalCallHistoryDb(folder.filePath(kCallsFile));
    store_.reset(local);
    localStore_ = local;
}

void CallHistoryMainForm::loadCalls() {
    switch (sourceKind()) {
    case Source::Android:
        if (androidDevice()->virtualFolder.isEmpty())
            loadAndroid();
        else
            openLocal(QDir(androidDevice()->virtualFolder));
        break;
    case Source::IOS:
        if (iosDevice()->offlineFolder.isEmpty()) {
            loadIOS();
            return;
        }
        openLocal(QDir(iosDevice()->offlineFolder));
        break;
    case Source::LocalDb:
        openLocal(static_cast<_LocalDbItemNode*>(source_)->dir);
        break;
    case Source::Other:
        return;
    }
    refreshCalls();
}

void CallHistoryMainForm::loadAndroid() {
    AndroidDevice* device = androidDevice();
    openLocal(device->cacheDir());
    QDateTime& loaded = device->lastLoad[AndroidDevice::Calls];
    if (loaded.isValid())
        return;
    try {
        // The load starts from an empty store; a cancelled one leaves the time
        // unset, so the next page deletes the cache and loads again.
        if (QFileInfo::exists(localStore_->filePath()))
            localStore_->deleteDatabase();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    ProgressForm form(tr("IDS_LOADING_ANDROID_CALL_HISTORIES"), this);
    AndroidLoadCallsThread thread(device, localStore_, &form, this);
    if (runWorker(form, thread))
        loaded = QDateTime::currentDateTime();
}

void CallHistoryMainForm::loadIOS() {
    IOSDevice* device = iosDevice();
    QDateTime& backedUp = device->backupTime;
    if (!backedUp.isValid()) {
        if (!iosdevicehelpers::checkBackupSettings(*device, true, false))
            return;
        ProgressForm form(qobjectText("IDS_BACKUPING_IOS_DEVICE"), this);
        IOSMobileBackupThread thread(device, &form, this);
        if (!runWorker(form, thread))
            return;
        backedUp = QDateTime::currentDateTime();
    }
    try {
        QDateTime& manifestRead = device->manifestTime;
        if (!manifestRead.isValid()) {
            // A backup whose manifest was not read (a password not given) is
            // never copied from: the load ends as a failed step.
            if (!iosdevicehelpers::loadBackupManifest(*device, lastBackupFolder(device->uniqueDeviceId)))
                return;
            manifestRead = QDateTime::currentDateTime();
        }
        if (!device->backupManifest)
            return;
        BackupManifest* manifest = device->backupManifest.data();
        ProgressForm form(tr("IDS_LOADING_CALL_HISTORY"), this);
        LoadBkThread thread(manifest, callFiles(*manifest), device->cacheDir(), &form, this);
        if (runWorker(form, thread))
            store_.reset(new IOSCallHistoryDb(device->cacheDir()));
    } catch (const std::exception& e) {
        showErrorBox(e);
        // Calls copied by an earlier run are still worth listing.
        store_.reset(new IOSCallHistoryDb(device->cacheDir()));
    }
    refreshCalls();
}

void CallHistoryMainForm::refreshCalls() {
    if (!store_)
        return;
    try {
        QList<_CallRecord> calls = store_->load();
        const qsizetype count = calls.size();
        model.setCalls(calls);
        lbCount->setText(QStringLiteral("Total:%1").arg(count));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

QList<_CallRecord> CallHistoryMainForm::selectedCalls() const {
    QList<_CallRecord> list;
    for (const QModelIndex& index : listCalls->selectionModel()->selectedRows(0))
        if (auto* node = static_cast<ItemModelCall::_CallItemNode*>(index.internalPointer()))
            list.append(node->call);
    return list;
}

QList<_CallRecord> CallHistoryMainForm::calls(Rows rows) const {
    QList<_CallRecord> list = rows == Rows::All ? QList<_CallRecord>() : selectedCalls();
    return rows == Rows::Selected || !list.isEmpty() ? list : model.calls;
}

void CallHistoryMainForm::resizeEvent(QResizeEvent* event) {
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
            for (const _CallRecord& call : list)
                localStore_->deleteCall(call.id);
            return true;
        }))
        return;
    showInfoBox(tr("IDS_DEL_SEL_CALLS_SUC"));
    refreshCalls();
    localDbChanged(source_);
}

void CallHistoryMainForm::deleteAllCalls() {
    if (!localStore_ || !askQuestion(tr("IDS_CONFIRM_DEL_ALL_CALLS")))
        return;
    try {
        localStore_->deleteDatabase();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    showInfoBox(tr("IDS_DEL_ALL_CALLS_SUC"));
    refreshCalls();
    localDbChanged(source_);
}

// Backup and export --------------------------------------------------------

void CallHistoryMainForm::backupCalls(QList<_CallRecord>* list) {
    QString name;
    if (sourceKind() == Source::Android)
        name = androidDevice()->displayName();
    else if (sourceKind() == Source::IOS)
        name = iosDevice()->deviceName;
    LocalDbSelForm chooser(this, LocalDbSelForm::proposedNameFor(name));
    if (execDialog(chooser) != 1)
        return;
    LocalCallHistoryDb target(chooser.dbDir.filePath(kCallsFile));
    ProgressForm form(tr("IDS_TITLE_BACKUPING_CALLS"), this);
    BackupCallsThread thread(&target, list, &form, this);
    const bool done = runWorker(form, thread);
    target.close();
    if (done)
        emit backupFinished(chooser.dbDir.dirName());
}

QString CallHistoryMainForm::defaultExportPath() {
    return QDir::home().filePath(QStringLiteral("call_histories-%1")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
}

QString CallHistoryMainForm::exportFileName(const QString& path, int filterIndex) {
    static const char* const suffixes[] = {".txt", ".csv"};
    if (filterIndex < 0 || filterIndex > 1)
        return QString();
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1String(suffixes[filterIndex]);
}

void CallHistoryMainForm::exportCalls(const QList<_CallRecord>& list) {
    const QStringList filters = {tr("Text Files(*.txt)"), tr("CSV Files(*.csv)")};
    QString selected = filters[1];
    const QString answer =
        askSaveFileName(nullptr, QString(), defaultExportPath(), filters.join(QStringLiteral(";;")), &selected);
    if (answer.isEmpty())
        return;
    const QString named = exportFileName(answer, int(filters.indexOf(selected)));
    if (named.isEmpty())
        return;
    const QString path = confirmExportPath(answer, named, tr("IDS_FILE_%1_EXISTS_REPLACE"));
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_TITLE_EXPORT_CALL_HISTORIES"), nullptr);
    ExportCallHistoryThread thread(list, path, &form);
    runWorker(form, thread);
}

// Transfers ----------------------------------------------------------------

QDir CallHistoryMainForm::extractionFolder(const QString& backupId) {
    // Beside the user's other caches, not in the shared temporary folder:
    // the copies hold the user's calls and address book.
    QDir folder(appDataDir().filePath(QStringLiteral("backup_extract/") + cacheFolderName(backupId)));
    folder.mkpath(QStringLiteral("."));
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(folder.absoluteFilePath(QStringLiteral("..")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

int CallHistoryMainForm::mergeIntoBackup(BackupManifest& manifest, const QList<_CallRecord>& list) {
    const QDir extraction = extractionFolder(manifest.backupId());
    {
        ProgressForm form(QString(), this);
        LoadBkThread copy(&manifest, callFiles(manifest), extraction, &form, this);
        if (!runWorker(form, copy))
            return -1;
    }
    ProgressForm form(tr("IDS_RESTORING_CALLS_TO_IOS_DEVICE"), this);
    if (manifest.callHistoryStoreNode()) {
        IOS8RestoreCallsThread merge(list, manifest.folder(), &form, this);
        return runWorker(form, merge) ? merge.restoredCount : -1;
    }
    RestoreCallsThread merge(list, extraction, manifest.folder(), &form, this);
    return runWorker(form, merge) ? merge.restoredCount : -1;
}

void CallHistoryMainForm::transferToIOS(const QList<_CallRecord>& list) {
    auto* node = static_cast<_IOSDeviceItemNode*>(transfertargets::choose(
        this, qobjectText("IDS_SEL_ONE_IOS_DEVICE"), devicesRoot_, NodeIOSDevice, source_));
    if (!node)
        return;
    IOSDevice& target = node->device;
    if (!iosdevicehelpers::checkBackupSettings(target, true, true))
        return;
    showInfoBox(transfernotes::withGuideLink(qobjectText("IDS_IPHONE_CONNECT_NOTE_PASSCODE_WHEN_RESTORE")));
    QDir root;
    {
        ProgressForm form(QString(), this);
        IOSMobileBackupThread backup(&target, &form, this);
        if (!runWorker(form, backup))
            return;
        root = backup.rootDir();
    }
    BackupManifest manifest(root.filePath(target.uniqueDeviceId));
    try {
        manifest.readManifestPlist();
        manifest.load();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    const int added = mergeIntoBackup(manifest, list);
    if (added < 0)
        return;
    ProgressForm form(QString(), this);
    IOSMobileRestoreThread restore(&target, root, &form, this);
    if (!runWorker(form, restore))
        return;
    showInfoBox(tr("IDS_SUC_RESTORE_%1_CALL_HISTORY_TO_IOS").arg(added));
}

void CallHistoryMainForm::exportToItunesBackup(const QList<_CallRecord>& list) {
    LoadItunesBackupDlg chooser(this);
    if (execDialog(chooser) != 1)
        return;
    const QSharedPointer<BackupManifest> manifest = chooser.chosenBackup();
    if (!manifest)
        return;
    if (manifest->info().IsEncrypted) {
        showWarningBox(tr("Failed to export Call history to iTunes backup because your current iTunes backup is "
                          "encrypted."));
        return;
    }
    try {
        manifest->load();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    const int added = mergeIntoBackup(*manifest, list);
    if (added >= 0)
        showInfoBox(tr("Successfully exported %1 new Call history.").arg(added));
}

void CallHistoryMainForm::transferToAndroid(const QList<_CallRecord>& list) {
    auto* node = static_cast<_AndroidDeviceItemNode*>(transfertargets::choose(
        this, qobjectText("IDS_SEL_ONE_ANDROID_DEVICE"), devicesRoot_, NodeAndroidDevice, source_));
    if (!node)
        return;
    ProgressForm form(tr("IDS_TRANSFER_CALLS_TO_ANDROID"), nullptr);
    LocalCallHistoryDb cache(node->device.cacheDir().filePath(kCallsFile));
    AndroidRestoreCallsThread thread(&node->device, &cache, list, &form, nullptr);
    runWorker(form, thread);
    cache.close();
}

// Actions and menus --------------------------------------------------------

QList<PageCommand> CallHistoryMainForm::commands() {
    const Source kind = sourceKind();
    const bool iPhone = transfertargets::any(devicesRoot_, NodeIOSDevice, source_);
    const auto on = [this](void (CallHistoryMainForm::*op)(const QList<_CallRecord>&)) {
        return [this, op](Rows rows) { (this->*op)(calls(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/save-to-database.png",
                    [this](Rows rows) {
                        QList<_CallRecord> list = calls(rows);
                        backupCalls(&list);
                    })
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_CALLS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_CALLS"))
            .offeredIf(kind == Source::Android),
        PageCommand(":res/a2i.png", on(&CallHistoryMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarA2I", tr("IDS_MI_TOOLBAR_TRANSFER_A2I"))
            .at(Place::RowMenu, "miA2I", tr("IDS_MI_TRANSFER_A2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == Source::Android),
        // The tool bar's entry takes every call, a selection or not.
        PageCommand("", on(&CallHistoryMainForm::exportToItunesBackup))
            .at(Place::Toolbar, "miAll2Itunes", tr("Export Call History to iTunes Backup"), Rows::All)
            .at(Place::RowMenu, "mi2Itunes", tr("Export Call History to iTunes Backup"))
            .offeredIf(kind == Source::LocalDb),
        PageCommand(":res/db2i.png", on(&CallHistoryMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == Source::LocalDb),
        PageCommand(":res/mi_export-sms.png", on(&CallHistoryMainForm::exportCalls))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_CALLS"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_CALLS"))
            .offeredIf(kind == Source::Android || kind == Source::LocalDb),
        // With nothing selected the tool bar's entry deletes the whole store.
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        const QList<_CallRecord> selected = calls(Rows::Selected);
                        if (rows == Rows::SelectedOrAll && selected.isEmpty())
                            deleteAllCalls();
                        else
                            deleteCalls(selected);
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_CALLS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(kind == Source::LocalDb),
    } + unofferedTransfers(on(&CallHistoryMainForm::transferToIOS), on(&CallHistoryMainForm::transferToAndroid));
}

void CallHistoryMainForm::contextMenu() {
    if (!selectedCalls().isEmpty())
        showContextMenu(Place::RowMenu);
}
