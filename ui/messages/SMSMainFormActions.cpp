// The messages page's operations and menus: the transfer to an iPhone and
// the tool-bar and context-menu entries per source.
#include "SMSMainForm.h"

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
#include "ui/messages/transfernotes.h"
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
#include <QSet>

#include <exception>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

// The message database's path inside the database folder; deleteAll checks it after removing
// "file-relay" to learn whether the removal took the database with it.
const char kLocalMessageDb[] = "file-relay/var/mobile/Library/SMS/sms.db";

// Adds sentence, its %1 the count, to a success text when count is above 0.
void tell(QString& text, qint32 count, const QString& sentence) {
    // A count of 0 or less leaves text as it is; a count of 3 appends a space and the sentence
    // with its %1 replaced by 3.
    if (count > 0)
        text += QLatin1Char(' ') + sentence.arg(count);
}

}  // namespace

void SMSMainForm::connectActions() {
    // Both views' menu requests go to slots that show a menu only when their view has something
    // selected.
    connect(listHandle, &MyTreeView::createContextMenu, this, &SMSMainForm::handleContextMenu);
    connect(treeViewSMS, &MyTreeView::createContextMenu, this, &SMSMainForm::SMSContextMenu);
}

QList<_MsgMessage*> SMSMainForm::messages(Rows rows) const {
    // Rows::All never asks for the selection, so it always yields the shown list.
    const QList<_MsgMessage*> selected = rows == Rows::All ? QList<_MsgMessage*>() : selectedMessages();
    // With Rows::Selected the selection is returned even when empty. With Rows::SelectedOrAll, two
    // selected rows give those two, and no selected rows give every shown message.
    return rows == Rows::Selected || !selected.isEmpty() ? selected : shownMessages();
}

// Transfers -------------------------------------------------------------------

bool SMSMainForm::mergeIntoBackup(BackupManifest& manifest, const QList<_MsgMessage*>* list,
                                  const QString& countryCode, MergeCounts& counts) {
    // The cache folder is declared outside the block so that the copy's dialog and thread are
    // destroyed before the merge's dialog is created.
    QDir cache;
    {
        ProgressForm form(tr("Copying the backup's messages..."), this);
        ITunesCacheSMSThread copy(&manifest, &form, this);
        // A failed or cancelled copy ends here with counts untouched and no merge attempted.
        if (!runWorker(form, copy))
            return false;
        cache = copy.cacheDir();
    }
    IOS6MessageDb cached(cache, countryCode, false);
    ProgressForm form(tr("Adding the messages to the backup..."), this);
    // The merge swaps its result into the backup only when it succeeds.
    IOS6RestoreMessagesThread merge(countryCode, list, &cached, manifest.folder(), &form, this);
    if (!runWorker(form, merge))
        return false;
    // counts is written only after a successful merge, so a caller sees the three numbers only
    // when true is returned.
    counts = {merge.addedCount, merge.unknownChatCount, merge.unsupportedCount};
    return true;
}

void SMSMainForm::transferToIOS(const QList<_MsgMessage*>* list) {
    // Captured by reference in the merge step, filled while toIPhoneByBackup runs, and read only
    // after it reports success.
    MergeCounts counts;
    transferflow::BackupTransfer transfer;
    transfer.check = [](const IOSDevice& target) {
        const QList<int> version = target.versionNumbers();
        // The first version number decides: a device reporting "5.1" gives [5, 1] and is refused,
        // while an empty version list lets the transfer go on.
        if (!version.isEmpty() && version.first() <= 5) {
            showWarningBox(tr("Failed to recover. Only iOS 6 or above is supported."));
            return false;
        }
        return true;
    };
    transfer.confirm = [](const IOSDevice& target) {
        // A product type not starting with "iPhone" (any case) asks an extra question first;
        // declining it or the following question cancels the transfer.
        if (!target.productType.startsWith(QStringLiteral("iPhone"), Qt::CaseInsensitive) &&
            !askQuestion(tr("You can recover iMessage only to an iPad/iPod. Want to continue?")))
            return false;
        return askQuestion(transfernotes::withGuideLink(tr("IDS_RESTORE_IOS_TIPS_FIND_MY_IPHONE_MUST_OFF")));
    };
    transfer.merge = [&](BackupManifest& backup, const IOSDevice& target) {
        return mergeIntoBackup(backup, list, target.mobileCountryCode, counts);
    };
    // A false result covers a failed check, a declined question, a failed merge and a cancel, and
    // none of them shows the success text.
    if (!transferflow::toIPhoneByBackup(this, source_, transfer))
        return;
    // With added 10 and unknownChat 0 the first text gets 10; with unknownChat 2 the second text
    // gets 10 and then 2.
    QString text = counts.unknownChat < 1 ? tr("IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS").arg(counts.added)
                                          : tr("IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS_%2_UNKNOWN_NUMBER")
                                                .arg(counts.added)
                                                .arg(counts.unknownChat);
    tell(text, counts.unsupported,
         tr("System messages left out: %1 (the iPhone's message database cannot hold them)."));
    showInfoBox(text);
}

void SMSMainForm::exportToItunesBackup(const QList<_MsgMessage*>* list) {
    const QSharedPointer<BackupManifest> backup = transferflow::itunesBackupToMergeInto(
        this, tr("Failed to export SMS to iTunes backup because your current iTunes backup is encrypted."));
    // A null manifest ends the export; the encrypted-backup text is handed to the chooser along
    // with the request.
    if (!backup)
        return;
    MergeCounts counts;
    // An empty country code is passed because no device supplies one here.
    if (!mergeIntoBackup(*backup, list, QString(), counts))
        return;
    // Messages left out are told, as after a transfer to an iPhone.
    QString text = tr("Successfully exported %1 new SMS (messages the backup already had are not counted).")
                       .arg(counts.added);
    tell(text, counts.unknownChat,
         tr("%1 messages with unknown contact info can't be exported. Please right click the messages to set "
            "contact info to try again."));
    tell(text, counts.unsupported,
         tr("System messages left out: %1 (the backup's message database cannot hold them)."));
    showInfoBox(text);
}

void SMSMainForm::transferToAndroid(const QList<_MsgMessage*>* list) {
    std::optional<PageSource> chosen = source_.chooseTarget(this, PageSource::Kind::Android);
    // An empty result means no Android target was taken, and nothing is transferred.
    if (!chosen)
        return;
    AndroidDevice& target = *chosen->android();
    // The restore merges into the phone's messages as this run loaded them.
    if (!chosen->loadOnce(NodeMessages, [&] {
            return runUnder<AndroidLoadMessagesThread>(tr("Reading the Android phone's messages..."), this, &target);
        }))
        return;
    ProgressForm form(tr("IDS_TRANSFER_SMS_TO_ANDROID"), nullptr);
    AndroidRestoreMessagesThread restore(&target, *list, &form, this);
    // No success text follows here, whatever runWorker returns.
    runWorker(form, restore);
}

// Printing, backup, extraction and export -------------------------------------

void SMSMainForm::printMessages(const QList<_MsgMessage*>& list) {
    MMSPrinter printer(this);
    printer.print(list);
}

QString SMSMainForm::backupName(const QString& name) {
    // Static, so the pattern is built once. The "+" removes a whole run of forbidden characters,
    // and "My:Phone?" becomes "MyPhone" before "-backup" is added.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]+"));
    return QString(name).remove(forbidden) + QStringLiteral("-backup");
}

void SMSMainForm::backupMessages(const QList<_MsgMessage*>* list) {
    // The chooser proposes a backup name built from the source's device name.
    LocalDbSelForm chooser(this, backupName(source_.deviceName()));
    // Any result other than 1 is taken as a cancel.
    if (execDialog(chooser) != 1)
        return;
    ProgressForm form(tr("IDS_TITLE_BACKUPING_MMS"), this);
    BackupMMSThread thread(chooser.dbDir, source_.countryCode(), *list, &form, this);
    // Only the chosen database folder's last path component is emitted.
    if (runWorker(form, thread))
        emit backupFinished(chooser.dbDir.dirName());
}

void SMSMainForm::extractAttachments(const QList<_MsgMessage*>* list) {
    const QString chosen = askExistingDirectory(this, tr("IDS_TITLE_SEL_OUTPUT_FOLDER_EXTRACT_MEDIA_FILES"),
                                                QDir::homePath());
    // An empty answer is the cancelled folder dialog.
    if (chosen.isEmpty())
        return;
    // A folder of this run only, so a cancel may remove it whole.
    const QString target = uniqueFilePath(QDir(chosen).filePath(
        QStringLiteral("attachments(%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))));
    ProgressForm form(tr("IDS_TITLE_EXTRACT_MEDIA_FILES"), this);
    // Attachment paths are looked up under the database folder's "file-relay" folder, where the
    // message database keeps its files.
    AttachmentExtractThread thread(&form, *list, target, dbFolder_.filePath(QStringLiteral("file-relay")));
    runWorker(form, thread);
}

QString SMSMainForm::exportPath(const QString& path, int format) {
    const QFileInfo info(path);
    switch (format) {
    case 0:
    case 1:
        // For format 0, "/home/u/msgs" becomes "/home/u/msgs.txt", while "/home/u/msgs.log" keeps
        // its own suffix and is returned unchanged.
        return info.suffix().isEmpty() ? path + (format == 0 ? QStringLiteral(".txt") : QStringLiteral(".csv")) : path;
    case 2:
    case 3: {
        // baseName stops at the first dot, so "/home/u/a.b.pdf" with format 2 gives
        // "/home/u/a-pdf", and "/home/u/msgs" gives "/home/u/msgs-pdf".
        const QString base = info.suffix().isEmpty() ? path : QDir(info.path()).filePath(info.baseName());
        return base + (format == 2 ? QStringLiteral("-pdf") : QStringLiteral("-html"));
    }
    default:
        // This also covers -1, which exportMessages passes when the chosen filter is not in its
        // list.
        return QString();
    }
}

void SMSMainForm::exportMessages(const QList<_MsgMessage*>* list, bool selection) {
    const QStringList filters = {tr("Text Files(*.txt)"), tr("CSV Files(*.csv)"), tr("PDF Files(*.pdf)"),
                                 tr("HTML Files(*.html)")};
    QString selected;
    const QString proposed = QDir::home().filePath(
        QStringLiteral("mms(%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    // A click or a search selects a row; the title says that only the
    // selection will be written.
    const int n = int(list->size());
    // The %n plural form is picked from n, the number of messages in list.
    const QString title = selection ? tr("Export %n selected message(s)", nullptr, n)
                                    : tr("Export all %n message(s)", nullptr, n);
    // selected receives the filter the user picked, which sets the format below.
    const QString answer = askSaveFileName(this, title, proposed, filters.join(QStringLiteral(";;")), &selected);
    if (answer.isEmpty())
        return;
    // The filter's position in filters is the format number: 0 text, 1 CSV, 2 PDF, 3 HTML.
    const int format = int(filters.indexOf(selected));
    const QString named = exportPath(answer, format);
    if (named.isEmpty()) {
        showErrorBox(QStringLiteral("unknown export format."));
        return;
    }
    // Both the typed and the adjusted path are passed; an empty result means the user declined to
    // replace an existing file.
    const QString path = confirmExportPath(answer, named, tr("IDS_FILE_%1_EXISTS_REPLACE"));
    if (path.isEmpty())
        return;
    ProgressForm form(tr("Exporting messages..."), this);
    ExportMessagesThread thread(*list, path, format, &form, this);
    runWorker(form, thread);
}

// Deletion ----------------------------------------------------------------------

ItemModelSMSHandle::_HandleItemNode* SMSMainForm::currentConversationNode() const {
    QModelIndex index = listHandle->currentIndex();
    // When there is no current row, the first selected row is used instead.
    if (!index.isValid() && listHandle->selectionModel()) {
        const QModelIndexList rows = listHandle->selectionModel()->selectedRows(0);
        if (!rows.isEmpty())
            index = rows.first();
    }
    auto* node = index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
    // Only nodes of type 1 are conversation nodes; any other row, or no row, gives null.
    return node && node->type == 1 ? static_cast<ItemModelSMSHandle::_HandleItemNode*>(node) : nullptr;
}

bool SMSMainForm::deleteFromDatabase(QList<_MsgMessage*>* list) {
    ProgressForm form(tr("Deleting messages..."), this);
    // The thread works on the page's database folder and the list the caller holds.
    DeleteMMSThread thread(&dbFolder_, list, &form, this);
    return runWorker(form, thread);
}

void SMSMainForm::forgetMessages(const QList<_MsgMessage*>& list) {
    QSet<_MsgMessage*> gone;
    gone.reserve(list.size());
    for (_MsgMessage* m : list) {
        // A record the store does not hold under its row id is left to the
        // store, so nothing is freed twice.
        const auto it = store_->messages.constFind(m->rowid);
        if (it == store_->messages.cend() || it.value() != m)
            continue;
        store_->messages.erase(it);
        gone.insert(m);
    }
    // Nothing was taken from the store, so no chat is scanned and nothing is freed.
    if (gone.isEmpty())
        return;
    // A message of two conversations is listed under both chats: one pass
    // over every chat, not one per message.
    for (_MsgChat* chat : std::as_const(store_->chats))
        chat->messages.removeIf(
            [&gone](QHash<QString, _MsgMessage*>::iterator entry) { return gone.contains(entry.value()); });
    // Records are freed only after every chat has dropped its pointers, so no chat keeps a freed
    // record.
    qDeleteAll(gone);
}

void SMSMainForm::deleteSelected() {
    QList<_MsgMessage*> list = selectedMessages();
    // Evaluation stops at the first failure: an empty selection asks nothing, a "no" deletes
    // nothing, and a failed database deletion leaves the store as it was.
    if (list.isEmpty() || !askQuestion(tr("IDS_CONFIRM_DEL_SEL_MMS")) || !deleteFromDatabase(&list))
        return;
    // The conversation is read before the views are cleared and listHandle's current index is
    // reset below.
    ItemModelSMSHandle::_HandleItemNode* node = currentConversationNode();
    // The views let go of the records before they are freed.
    clearMessages();
    forgetMessages(list);
    localDbChanged(source_);
    // Resetting the current index lets the queued call below set it again, so the conversation's
    // messages are shown afresh without the freed records.
    listHandle->setCurrentIndex(QModelIndex());
    // With no conversation found, the page falls back to every message of the store.
    if (!node) {
        showMessages(allMessages(store_), nullptr);
        return;
    }
    // deleteConversation and deleteAll clear reselect_, so a conversation they remove before the
    // queued call runs is not looked up.
    reselect_ = node;
    // The queued call runs only after this method has returned to the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!reselect_)
                return;
            const QModelIndex index = handleModel.indexOfNode(reselect_);
            // Cleared before the index is set, so this reselection happens once.
            reselect_ = nullptr;
            listHandle->setCurrentIndex(index);
        },
        Qt::QueuedConnection);
}

void SMSMainForm::deleteConversation() {
    if (!askQuestion(tr("IDS_CONFIRM_DEL_HANDEL_MMS")))
        return;
    ItemModelSMSHandle::_HandleItemNode* node = currentConversationNode();
    // No conversation row means nothing is deleted, even after the user agreed.
    if (!node)
        return;
    // Every chat of the conversation, whatever list is shown.
    QList<_MsgMessage*> list = chatMessages(node->chats);
    if (!deleteFromDatabase(&list))
        return;
    clearMessages();
    listHandle->setCurrentIndex(QModelIndex());
    forgetMessages(list);
    // The chat list is copied before removeNode, so the loop below does not read node after it
    // leaves the model.
    const QList<_MsgChat*> chats = node->chats;
    // The queued reselection must not look up a node that is about to be removed.
    if (reselect_ == node)
        reselect_ = nullptr;
    handleModel.removeNode(node);
    for (_MsgChat* chat : chats) {
        const auto it = store_->chats.constFind(chat->rowid);
        // A chat is freed only when the store holds that very chat under its row id, so nothing is
        // freed twice.
        if (it != store_->chats.cend() && it.value() == chat) {
            store_->chats.erase(it);
            delete chat;
        }
    }
    // With the conversation gone, every remaining message is shown with no conversation.
    showMessages(allMessages(store_), nullptr);
    localDbChanged(source_);
}

void SMSMainForm::deleteAll() {
    if (!askQuestion(tr("IDS_DELETE_ALL_MMS")))
        return;
    // The database is closed before its files are removed.
    if (db_)
        db_->close();
    const QDir relay(dbFolder_.filePath(QStringLiteral("file-relay")));
    removeDirRecursively(relay.path());
    // The database file still existing means the removal failed, and the page keeps its lists.
    if (QFileInfo::exists(dbFolder_.filePath(QString::fromLatin1(kLocalMessageDb)))) {
        showWarningBox(tr("IDS_DELETE_ALL_MMS_FAIL"));
        return;
    }
    showInfoBox(tr("IDS_DELETE_ALL_MMS_SUC"));
    reselect_ = nullptr;
    clearMessages();
    QList<MsgChatGroup> none;
    // An empty group list empties the conversation list after the store's files are gone.
    handleModel.setChats(none);
    localDbChanged(source_);
}

// Actions and menus -----------------------------------------------------------

QList<PageCommand> SMSMainForm::commands() {
    const bool android = source_.kind() == PageSource::Kind::Android;
    const bool local = source_.kind() == PageSource::Kind::LocalDb;
    // True when an iOS target is available; it only enables the two transfers to an iPhone.
    const bool iPhone = source_.hasTarget(PageSource::Kind::IOS);
    // Wraps an operation taking a list pointer; the list lives in the returned callable for the
    // length of one call.
    const auto on = [this](void (SMSMainForm::*op)(const QList<_MsgMessage*>*)) {
        return [this, op](Rows rows) {
            const QList<_MsgMessage*> list = messages(rows);
            (this->*op)(&list);
        };
    };
    // The same command under its three names: tool bar, conversation list, message list.
    const auto named = [](PageCommand command, const char* toolbar, const QString& toolbarText, const char* handle,
                          const QString& handleText, const char* message, const QString& messageText) {
        // The tool bar's entry takes its name and text from toolbar, the conversation list's from
        // handle, and the message list's from message.
        return command.at(Place::Toolbar, toolbar, toolbarText)
            .at(Place::GroupMenu, handle, handleText)
            .at(Place::RowMenu, message, messageText);
    };
    // A fixed English text, the only one not translated; the tool bar's entry
    // takes the shown list, a selection or not.
    const QString itunes = QStringLiteral("Export SMS to iTunes Backup");
    return QList<PageCommand>{
        named(PageCommand(":res/save-to-database.png", on(&SMSMainForm::backupMessages)),
              "miToolbarBackup", tr("IDS_MI_BACKUP_TOOLBAR_MMS"), "miBackupHandle", tr("IDS_MI_BACKUP_HANDLE_MMS"),
              "miBackupMMS", tr("IDS_MI_BACKUP_SEL_MMS"))
            .offeredIf(android),
        named(PageCommand(":res/a2i.png", on(&SMSMainForm::transferToIOS)), "miToolbarA2I",
              tr("IDS_MI_TRANSFER_TOOLBAR_MMS_A2I"), "miHandleA2I", tr("IDS_MI_TRANSFER_HANDLE_MMS_A2I"),
              "miMMSA2I", tr("IDS_MI_TRANSFER_SEL_MMS_A2I"))
            .enabledIf(iPhone)
            .offeredIf(android),
        PageCommand("", on(&SMSMainForm::exportToItunesBackup))
            .at(Place::Toolbar, "miHandle2Itunes", itunes, Rows::All)
            .at(Place::GroupMenu, "miHandle2Itunes", itunes)
            .at(Place::RowMenu, "miMMS2Itunes", itunes)
            .offeredIf(local),
        named(PageCommand(":res/db2i.png", on(&SMSMainForm::transferToIOS)), "miToolbarDB2I",
              tr("IDS_MI_TRANSFER_TOOLBAR_MMS_DB2I"), "miHandleDB2I", tr("IDS_MI_TRANSFER_HANDLE_MMS_DB2I"),
              "miMMSDB2I", tr("IDS_MI_TRANSFER_SEL_MMS_DB2I"))
            .enabledIf(iPhone)
            .offeredIf(local),
        named(PageCommand(":res/extract_meida_files.png", on(&SMSMainForm::extractAttachments)),
              "miToolbarExtractMedia", tr("IDS_MI_EXTRACT_TOOLBAR_MMS_MEDIA_FILES"), "miExtractHandleMedia",
              tr("IDS_MI_EXTRACT_HANDLE_MMS_MEDIA_FILES"), "miExtractMMSMedia",
              tr("IDS_MI_EXTRACT_SEL_MMS_MEDIA_FILES"))
            .offeredIf(android || local),
        // The save dialog's title says whether the selection or every shown message goes.
        named(PageCommand(":res/mi_export-sms.png",
                          [this](Rows rows) {
                              const QList<_MsgMessage*> list = messages(rows);
                              // True for Rows::Selected, or for Rows::SelectedOrAll while messages
                              // are selected: the same case in which messages() returns the
                              // selection.
                              exportMessages(&list, rows == Rows::Selected ||
                                                        (rows == Rows::SelectedOrAll && !selectedMessages().isEmpty()));
                          }),
              "miToolbarExport", tr("IDS_MI_EXPORT_TOOLBAR_MMS"), "miExportHandle", tr("IDS_MI_EXPORT_HANDLE_MMS"),
              "miExportMMS", tr("IDS_MI_EXPORT_SEL_MMS"))
            .offeredIf(android || local),
        named(PageCommand(":res/mi_print.png", [this](Rows rows) { printMessages(messages(rows)); }),
              "miToolbarPrint", tr("IDS_MI_PRINT_TOOLBAR_MMS"), "miPrintHandle", tr("IDS_MI_PRINT_HANDLE_MMS"),
              "miPrintMMS", tr("IDS_MI_PRINT_SEL_MMS"))
            .offeredIf(android || local),
        // The tool bar's entry deletes the selected messages, else the
        // selected conversation, else every message.
        named(PageCommand(":res/shell/mi_delete.png",
                          [this](Rows rows) {
                              // Rows::Selected, or a selection under Rows::SelectedOrAll, deletes
                              // messages. Rows::All, or a selected conversation, deletes that
                              // conversation, and otherwise everything is deleted.
                              if (rows == Rows::Selected || (rows == Rows::SelectedOrAll && !selectedMessages().isEmpty()))
                                  deleteSelected();
                              else if (rows == Rows::All ||
                                       (listHandle->selectionModel() && listHandle->selectionModel()->hasSelection()))
                                  deleteConversation();
                              else
                                  deleteAll();
                          }),
              "miToolbarDel", tr("IDS_MI_DEL_TOOLBAR_MMS"), "miDelHandle", tr("IDS_MI_DEL_HANDLE_MMS"), "miDelMMS",
              tr("IDS_MI_DEL_SEL_MMS"))
            .offeredIf(local),
    } + unofferedTransfers(on(&SMSMainForm::transferToIOS), on(&SMSMainForm::transferToAndroid), true);
}

void SMSMainForm::handleContextMenu() {
    // Without a selected conversation no menu appears, so the group menu never acts without a
    // conversation.
    if (listHandle->selectionModel() && listHandle->selectionModel()->hasSelection())
        showContextMenu(Place::GroupMenu);
}

void SMSMainForm::SMSContextMenu() {
    // Without selected messages no menu appears, so the row menu's entries always get a non-empty
    // selection.
    if (!selectedMessages().isEmpty())
        showContextMenu(Place::RowMenu);
}
