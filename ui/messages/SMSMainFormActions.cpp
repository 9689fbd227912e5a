// The messages page's operations and menus: the transfer to an iPhone and
// the tool-bar and context-menu entries per source.
#include "SMSMainForm.h"

#include "BuildConfig.h"
#include "android/AndroidDevice.h"
#include "core/FileUtils.h"
#include "core/MsgChat.h"
#include "core/MsgStore.h"
#include "export/workers/ExportMessagesThread.h"
#include "localdb/workers/BackupMMSThread.h"
#include "localdb/workers/DeleteMMSThread.h"
#include "gui/Prompts.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/messages/AttachmentExtractThread.h"
#include "core/MsgMessage.h"
#include "android/workers/AndroidLoadMessagesThread.h"
#include "android/workers/AndroidRestoreMessagesThread.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"
#include "export/workers/MMSPrinter.h"
#include "ui/pagebase/PageFlows.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QItemSelectionModel>

#include <exception>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

const char kLocalMessageDb[] = "file-relay/var/mobile/Library/SMS/sms.db";

// The guide on turning Find My iPhone off, on the maker's server; empty when
// no server is configured.
QString findMyIphoneGuide() {
    QString base = QString::fromUtf8(buildconfig::webBase).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.isEmpty() ? QString() : base + QStringLiteral("/vantorisk/turn-off-find-my-iphone.html");
}

}  // namespace

void SMSMainForm::connectActions() {
    connect(listHandle, &MyTreeView::createContextMenu, this, &SMSMainForm::handleContextMenu);
    connect(treeViewSMS, &MyTreeView::createContextMenu, this, &SMSMainForm::SMSContextMenu);
}

QList<_MsgMessage*> SMSMainForm::toolbarMessages() const {
    const QList<_MsgMessage*> selected = selectedMessages();
    return selected.isEmpty() ? shownMessages() : selected;
}

// Transfers -------------------------------------------------------------------

bool SMSMainForm::mergeIntoBackup(BackupManifest& manifest, const QList<_MsgMessage*>* list,
                                  const QString& countryCode, qint32& taken, qint32& skipped) {
    QDir cache;
    {
        ProgressForm form(QString(), this);
        ITunesCacheSMSThread copy(&manifest, &form, this);
        if (!runWorker(form, copy))
            return false;
        cache = copy.cacheDir();
    }
    IOS6MessageDb cached(cache, countryCode, false);
    ProgressForm form(QString(), this);
    // The merge swaps its result into the backup only when it succeeds.
    IOS6RestoreMessagesThread merge(countryCode, list, &cached, manifest.folder(), &form, this);
    if (!runWorker(form, merge))
        return false;
    taken = merge.restoredCount;
    skipped = merge.unknownChatCount;
    return true;
}

void SMSMainForm::transferToIOS(const QList<_MsgMessage*>* list) {
    qint32 taken = 0;
    qint32 skipped = 0;
    transferflow::BackupTransfer transfer;
    transfer.check = [](const IOSDevice& target) {
        const QList<int> version = target.versionNumbers();
        if (!version.isEmpty() && version.first() <= 5) {
            showWarningBox(tr("Failed to recover. Only iOS 6 or above is supported."));
            return false;
        }
        return true;
    };
    transfer.confirm = [](const IOSDevice& target) {
        if (!target.productType.startsWith(QStringLiteral("iPhone"), Qt::CaseInsensitive) &&
            !askQuestion(tr("You can recover iMessage only to an iPad/iPod. Want to continue?")))
            return false;
        const QString guide = findMyIphoneGuide();
        const QString detail = guide.isEmpty() ? tr("detail")
                                               : QStringLiteral("<a href=\"%1\">%2</a>")
                                                     .arg(guide.toHtmlEscaped(), tr("detail"));
        return askQuestion(tr("IDS_RESTORE_IOS_TIPS_FIND_MY_IPHONE_MUST_OFF").arg(detail));
    };
    transfer.merge = [&](BackupManifest& backup, const IOSDevice& target) {
        return mergeIntoBackup(backup, list, target.mobileCountryCode, taken, skipped);
    };
    if (!transferflow::toIPhoneByBackup(this, source_, transfer))
        return;
    if (skipped < 1)
        showInfoBox(tr("IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS").arg(taken));
    else
        showInfoBox(tr("IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS_%2_UNKNOWN_NUMBER").arg(taken).arg(skipped));
}

void SMSMainForm::miHandleA2I() {
    const QList<_MsgMessage*> list = shownMessages();
    transferToIOS(&list);
}
void SMSMainForm::miMMSA2I() {
    const QList<_MsgMessage*> list = selectedMessages();
    transferToIOS(&list);
}
void SMSMainForm::miToolbarA2I() {
    const QList<_MsgMessage*> list = toolbarMessages();
    transferToIOS(&list);
}
void SMSMainForm::miHandleDB2I() { miHandleA2I(); }
void SMSMainForm::miMMSDB2I() { miMMSA2I(); }
void SMSMainForm::miToolbarDB2I() { miToolbarA2I(); }
void SMSMainForm::miHandleI2I() { miHandleA2I(); }
void SMSMainForm::miMMSI2I() { miMMSA2I(); }
void SMSMainForm::miToolbarI2I() { miToolbarA2I(); }

void SMSMainForm::exportToItunesBackup(const QList<_MsgMessage*>* list) {
    const QSharedPointer<BackupManifest> backup = transferflow::itunesBackupToMergeInto(
        this, tr("Failed to export SMS to iTunes backup because your current iTunes backup is encrypted."));
    if (!backup)
        return;
    qint32 taken = 0;
    qint32 skipped = 0;
    if (!mergeIntoBackup(*backup, list, QString(), taken, skipped))
        return;
    // Messages left out are told, as after a transfer to an iPhone.
    if (skipped < 1)
        showInfoBox(tr("Successfully exported %1 SMS.").arg(taken));
    else
        showInfoBox(tr("Successfully exported %1 SMS. %2 messages with unknown contact info can't be exported. "
                       "Please right click the messages to set contact info to try again.")
                        .arg(taken)
                        .arg(skipped));
}

void SMSMainForm::transferToAndroid(const QList<_MsgMessage*>* list) {
    std::optional<PageSource> chosen = source_.chooseTarget(this, PageSource::Kind::Android);
    if (!chosen)
        return;
    AndroidDevice& target = *chosen->android();
    // The restore merges into the phone's messages as this run loaded them.
    if (!chosen->loadOnce(NodeMessages,
                          [&] { return runUnder<AndroidLoadMessagesThread>(QString(), this, &target); }))
        return;
    ProgressForm form(tr("IDS_TRANSFER_SMS_TO_ANDROID"), nullptr);
    AndroidRestoreMessagesThread restore(&target, *list, &form, this);
    runWorker(form, restore);
}

void SMSMainForm::miHandle2Itunes() { exportToItunesBackup(&smsModel.messages); }
void SMSMainForm::miMMS2Itunes() {
    const QList<_MsgMessage*> list = selectedMessages();
    exportToItunesBackup(&list);
}
void SMSMainForm::miHandleA2A() {
    const QList<_MsgMessage*> list = shownMessages();
    transferToAndroid(&list);
}
void SMSMainForm::miMMSA2A() {
    const QList<_MsgMessage*> list = selectedMessages();
    transferToAndroid(&list);
}
void SMSMainForm::miToolbarA2A() {
    const QList<_MsgMessage*> list = toolbarMessages();
    transferToAndroid(&list);
}
void SMSMainForm::miHandleI2A() { miHandleA2A(); }
void SMSMainForm::miMMSI2A() { miMMSA2A(); }
void SMSMainForm::miToolbarI2A() { miToolbarA2A(); }
void SMSMainForm::miHandleDB2A() { miHandleA2A(); }
void SMSMainForm::miMMSDB2A() { miMMSA2A(); }
void SMSMainForm::miToolbarDB2A() { miToolbarA2A(); }

// Printing, backup, extraction and export -------------------------------------

void SMSMainForm::printMessages(const QList<_MsgMessage*>& list) {
    MMSPrinter printer(this);
    printer.print(list);
}

QString SMSMainForm::backupName(const QString& name) {
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]+"));
    return QString(name).remove(forbidden) + QStringLiteral("-backup");
}

void SMSMainForm::backupMessages(const QList<_MsgMessage*>* list) {
    LocalDbSelForm chooser(this, backupName(source_.deviceName()));
    if (execDialog(chooser) != 1)
        return;
    ProgressForm form(tr("IDS_TITLE_BACKUPING_MMS"), this);
    BackupMMSThread thread(chooser.dbDir, source_.countryCode(), *list, &form, this);
    if (runWorker(form, thread))
        emit backupFinished(chooser.dbDir.dirName());
}

void SMSMainForm::extractAttachments(const QList<_MsgMessage*>* list) {
    const QString chosen = askExistingDirectory(this, tr("IDS_TITLE_SEL_OUTPUT_FOLDER_EXTRACT_MEDIA_FILES"),
                                                QDir::homePath());
    if (chosen.isEmpty())
        return;
    // A folder of this run only, so a cancel may remove it whole.
    const QString target = uniqueFilePath(QDir(chosen).filePath(
        QStringLiteral("attachments(%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))));
    ProgressForm form(tr("IDS_TITLE_EXTRACT_MEDIA_FILES"), this);
    AttachmentExtractThread thread(&form, *list, target, dbFolder_.filePath(QStringLiteral("file-relay")));
    runWorker(form, thread);
}

QString SMSMainForm::exportPath(const QString& path, int format) {
    const QFileInfo info(path);
    switch (format) {
    case 0:
    case 1:
        return info.suffix().isEmpty() ? path + (format == 0 ? QStringLiteral(".txt") : QStringLiteral(".csv")) : path;
    case 2:
    case 3: {
        const QString base = info.suffix().isEmpty() ? path : QDir(info.path()).filePath(info.baseName());
        return base + (format == 2 ? QStringLiteral("-pdf") : QStringLiteral("-html"));
    }
    default:
        return QString();
    }
}

void SMSMainForm::exportMessages(const QList<_MsgMessage*>* list) {
    const QStringList filters = {tr("Text Files(*.txt)"), tr("CSV Files(*.csv)"), tr("PDF Files(*.pdf)"),
                                 tr("HTML Files(*.html)")};
    QString selected;
    const QString proposed = QDir::home().filePath(
        QStringLiteral("mms(%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    const QString answer = askSaveFileName(this, tr("IDS_SEL_EXPORT_MMS_PATH"), proposed,
                                           filters.join(QStringLiteral(";;")), &selected);
    if (answer.isEmpty())
        return;
    const int format = int(filters.indexOf(selected));
    const QString named = exportPath(answer, format);
    if (named.isEmpty()) {
        showErrorBox(QStringLiteral("unknown export format."));
        return;
    }
    const QString path = confirmExportPath(answer, named, tr("IDS_FILE_%1_EXISTS_REPLACE"));
    if (path.isEmpty())
        return;
    ProgressForm form(QString(), this);
    ExportMessagesThread thread(*list, path, format, &form, this);
    runWorker(form, thread);
}

void SMSMainForm::miPrintMMS() { printMessages(selectedMessages()); }
void SMSMainForm::miPrintHandle() { printMessages(shownMessages()); }
void SMSMainForm::miToolbarPrint() { printMessages(toolbarMessages()); }
void SMSMainForm::miBackupMMS() {
    const QList<_MsgMessage*> list = selectedMessages();
    backupMessages(&list);
}
void SMSMainForm::miBackupHandle() {
    const QList<_MsgMessage*> list = shownMessages();
    backupMessages(&list);
}
void SMSMainForm::miToolbarBackup() {
    const QList<_MsgMessage*> list = toolbarMessages();
    backupMessages(&list);
}
void SMSMainForm::miExtractMMSMedia() {
    const QList<_MsgMessage*> list = selectedMessages();
    extractAttachments(&list);
}
void SMSMainForm::miExtractHandleMedia() {
    const QList<_MsgMessage*> list = shownMessages();
    extractAttachments(&list);
}
void SMSMainForm::miToolbarExtractMedia() {
    const QList<_MsgMessage*> list = toolbarMessages();
    extractAttachments(&list);
}
void SMSMainForm::miExportMMS() {
    const QList<_MsgMessage*> list = selectedMessages();
    exportMessages(&list);
}
void SMSMainForm::miExportHandle() {
    const QList<_MsgMessage*> list = shownMessages();
    exportMessages(&list);
}
void SMSMainForm::miToolbarExport() {
    const QList<_MsgMessage*> list = toolbarMessages();
    exportMessages(&list);
}

// Deletion ----------------------------------------------------------------------

ItemModelSMSHandle::_HandleItemNode* SMSMainForm::currentConversationNode() const {
    QModelIndex index = listHandle->currentIndex();
    if (!index.isValid() && listHandle->selectionModel()) {
        const QModelIndexList rows = listHandle->selectionModel()->selectedRows(0);
        if (!rows.isEmpty())
            index = rows.first();
    }
    auto* node = index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
    return node && node->type == 1 ? static_cast<ItemModelSMSHandle::_HandleItemNode*>(node) : nullptr;
}

bool SMSMainForm::deleteFromDatabase(QList<_MsgMessage*>* list) {
    ProgressForm form(QString(), this);
    DeleteMMSThread thread(&dbFolder_, list, &form, this);
    return runWorker(form, thread);
}

void SMSMainForm::forgetMessages(const QList<_MsgMessage*>& list) {
    for (_MsgMessage* m : list) {
        // A record the store does not hold under its row id is left to the
        // store, so nothing is freed twice.
        const auto it = store_->messages.constFind(m->rowid);
        if (it == store_->messages.cend() || it.value() != m)
            continue;
        // A message of two conversations is listed under both chats.
        const QString key = QString::number(m->rowid);
        for (_MsgChat* chat : std::as_const(store_->chats)) {
            const auto inChat = chat->messages.constFind(key);
            if (inChat != chat->messages.cend() && inChat.value() == m)
                chat->messages.erase(inChat);
        }
        store_->messages.erase(it);
        delete m;
    }
}

void SMSMainForm::deleteSelected() {
    QList<_MsgMessage*> list = selectedMessages();
    if (list.isEmpty() || !askQuestion(tr("IDS_CONFIRM_DEL_SEL_MMS")) || !deleteFromDatabase(&list))
        return;
    ItemModelSMSHandle::_HandleItemNode* node = currentConversationNode();
    // The views let go of the records before they are freed.
    clearMessages();
    forgetMessages(list);
    listHandle->setCurrentIndex(QModelIndex());
    if (!node) {
        showMessages(allMessages(store_), nullptr);
        return;
    }
    reselect_ = node;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!reselect_)
                return;
            const QModelIndex index = handleModel.indexOfNode(reselect_);
            reselect_ = nullptr;
            listHandle->setCurrentIndex(index);
        },
        Qt::QueuedConnection);
}

void SMSMainForm::deleteConversation() {
    if (!askQuestion(tr("IDS_CONFIRM_DEL_HANDEL_MMS")))
        return;
    ItemModelSMSHandle::_HandleItemNode* node = currentConversationNode();
    if (!node)
        return;
    // Every chat of the conversation, whatever list is shown.
    QList<_MsgMessage*> list = chatMessages(node->chats);
    if (!deleteFromDatabase(&list))
        return;
    clearMessages();
    listHandle->setCurrentIndex(QModelIndex());
    forgetMessages(list);
    const QList<_MsgChat*> chats = node->chats;
    if (reselect_ == node)
        reselect_ = nullptr;
    handleModel.removeNode(node);
    for (_MsgChat* chat : chats) {
        const auto it = store_->chats.constFind(chat->rowid);
        if (it != store_->chats.cend() && it.value() == chat) {
            store_->chats.erase(it);
            delete chat;
        }
    }
    showMessages(allMessages(store_), nullptr);
}

void SMSMainForm::deleteAll() {
    if (!askQuestion(tr("IDS_DELETE_ALL_MMS")))
        return;
    if (db_)
        db_->close();
    const QDir relay(dbFolder_.filePath(QStringLiteral("file-relay")));
    removeDirRecursively(relay.path());
    if (QFileInfo::exists(dbFolder_.filePath(QString::fromLatin1(kLocalMessageDb)))) {
        showWarningBox(tr("IDS_DELETE_ALL_MMS_FAIL"));
        return;
    }
    showInfoBox(tr("IDS_DELETE_ALL_MMS_SUC"));
    reselect_ = nullptr;
    clearMessages();
    QList<MsgChatGroup> none;
    handleModel.setChats(none);
}

void SMSMainForm::miDelMMS() { deleteSelected(); }
void SMSMainForm::miDelHandle() { deleteConversation(); }
void SMSMainForm::miToolbarDel() {
    if (!selectedMessages().isEmpty())
        deleteSelected();
    else if (listHandle->selectionModel() && listHandle->selectionModel()->hasSelection())
        deleteConversation();
    else
        deleteAll();
}

// Actions and menus -----------------------------------------------------------

namespace {

// An entry's name and what it runs.
struct Slot {
    const char* name;
    void (SMSMainForm::*run)();
};

// One menu's entries for a source: which of backup, transfer (with its own
// texts per source), extraction, export, print and delete it carries.
struct MenuTexts {
    const char* backup;
    Slot backupSlot;
    const char* a2i;
    Slot a2iSlot;
    Slot itunesSlot;
    const char* db2i;
    Slot db2iSlot;
    const char* extract;
    Slot extractSlot;
    const char* exportText;
    Slot exportSlot;
    const char* print;
    Slot printSlot;
    const char* del;
    Slot delSlot;
};

const MenuTexts kToolbar{
    "IDS_MI_BACKUP_TOOLBAR_MMS", {"miToolbarBackup", &SMSMainForm::miToolbarBackup},
    "IDS_MI_TRANSFER_TOOLBAR_MMS_A2I", {"miToolbarA2I", &SMSMainForm::miToolbarA2I},
    {"miHandle2Itunes", &SMSMainForm::miHandle2Itunes},
    "IDS_MI_TRANSFER_TOOLBAR_MMS_DB2I", {"miToolbarDB2I", &SMSMainForm::miToolbarDB2I},
    "IDS_MI_EXTRACT_TOOLBAR_MMS_MEDIA_FILES", {"miToolbarExtractMedia", &SMSMainForm::miToolbarExtractMedia},
    "IDS_MI_EXPORT_TOOLBAR_MMS", {"miToolbarExport", &SMSMainForm::miToolbarExport},
    "IDS_MI_PRINT_TOOLBAR_MMS", {"miToolbarPrint", &SMSMainForm::miToolbarPrint},
    "IDS_MI_DEL_TOOLBAR_MMS", {"miToolbarDel", &SMSMainForm::miToolbarDel}};
const MenuTexts kConversation{
    "IDS_MI_BACKUP_HANDLE_MMS", {"miBackupHandle", &SMSMainForm::miBackupHandle},
    "IDS_MI_TRANSFER_HANDLE_MMS_A2I", {"miHandleA2I", &SMSMainForm::miHandleA2I},
    {"miHandle2Itunes", &SMSMainForm::miHandle2Itunes},
    "IDS_MI_TRANSFER_HANDLE_MMS_DB2I", {"miHandleDB2I", &SMSMainForm::miHandleDB2I},
    "IDS_MI_EXTRACT_HANDLE_MMS_MEDIA_FILES", {"miExtractHandleMedia", &SMSMainForm::miExtractHandleMedia},
    "IDS_MI_EXPORT_HANDLE_MMS", {"miExportHandle", &SMSMainForm::miExportHandle},
    "IDS_MI_PRINT_HANDLE_MMS", {"miPrintHandle", &SMSMainForm::miPrintHandle},
    "IDS_MI_DEL_HANDLE_MMS", {"miDelHandle", &SMSMainForm::miDelHandle}};
const MenuTexts kMessage{
    "IDS_MI_BACKUP_SEL_MMS", {"miBackupMMS", &SMSMainForm::miBackupMMS},
    "IDS_MI_TRANSFER_SEL_MMS_A2I", {"miMMSA2I", &SMSMainForm::miMMSA2I},
    {"miMMS2Itunes", &SMSMainForm::miMMS2Itunes},
    "IDS_MI_TRANSFER_SEL_MMS_DB2I", {"miMMSDB2I", &SMSMainForm::miMMSDB2I},
    "IDS_MI_EXTRACT_SEL_MMS_MEDIA_FILES", {"miExtractMMSMedia", &SMSMainForm::miExtractMMSMedia},
    "IDS_MI_EXPORT_SEL_MMS", {"miExportMMS", &SMSMainForm::miExportMMS},
    "IDS_MI_PRINT_SEL_MMS", {"miPrintMMS", &SMSMainForm::miPrintMMS},
    "IDS_MI_DEL_SEL_MMS", {"miDelMMS", &SMSMainForm::miDelMMS}};

QString pageText(const char* key) { return QCoreApplication::translate("SMSMainForm", key); }

QList<PageAction> menuEntries(const MenuTexts& t, PageSource::Kind source, bool iPhone) {
    QList<PageAction> entries;
    if (source == PageSource::Kind::Android) {
        entries << PageAction{":res/save-to-database.png", pageText(t.backup), t.backupSlot.name, t.backupSlot.run}
                << PageAction{":res/a2i.png", pageText(t.a2i), t.a2iSlot.name, t.a2iSlot.run, iPhone};
    } else if (source == PageSource::Kind::LocalDb) {
        // A fixed English text, the only one not translated.
        entries << PageAction{"", QStringLiteral("Export SMS to iTunes Backup"), t.itunesSlot.name, t.itunesSlot.run}
                << PageAction{":res/db2i.png", pageText(t.db2i), t.db2iSlot.name, t.db2iSlot.run, iPhone};
    } else {
        return {};
    }
    entries << PageAction{":res/extract_meida_files.png", pageText(t.extract), t.extractSlot.name, t.extractSlot.run}
            << PageAction{":res/mi_export-sms.png", pageText(t.exportText), t.exportSlot.name, t.exportSlot.run}
            << PageAction{":res/mi_print.png", pageText(t.print), t.printSlot.name, t.printSlot.run};
    if (source == PageSource::Kind::LocalDb)
        entries << PageAction{":res/shell/mi_delete.png", pageText(t.del), t.delSlot.name, t.delSlot.run};
    return entries;
}

}  // namespace

QList<PageAction> SMSMainForm::toolbarEntries() const {
    return menuEntries(kToolbar, source_.kind(), source_.hasTarget(PageSource::Kind::IOS));
}

QList<PageAction> SMSMainForm::conversationEntries() const {
    return menuEntries(kConversation, source_.kind(), source_.hasTarget(PageSource::Kind::IOS));
}

QList<PageAction> SMSMainForm::messageEntries() const {
    return menuEntries(kMessage, source_.kind(), source_.hasTarget(PageSource::Kind::IOS));
}

QList<QAction*> SMSMainForm::toolbarActions() { return buildPageActions(toolbarEntries(), this, this); }

void SMSMainForm::handleContextMenu() {
    if (!listHandle->selectionModel() || !listHandle->selectionModel()->hasSelection())
        return;
    runContextMenu(this, buildPageActions(conversationEntries(), this, nullptr));
}

void SMSMainForm::SMSContextMenu() {
    if (selectedMessages().isEmpty())
        return;
    runContextMenu(this, buildPageActions(messageEntries(), this, nullptr));
}
