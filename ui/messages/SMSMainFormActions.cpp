// The messages page's operations and menus: the transfer to an iPhone and
// the tool-bar and context-menu entries per source.
#include "SMSMainForm.h"

#include "BuildConfig.h"
#include "core/MsgMessage.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/backup/workers/IOSMobileRestoreThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"
#include "export/workers/MMSPrinter.h"
#include "shell/base/ItemModelMain.h"
#include "shell/base/MessageBoxes.h"
#include "shell/base/MyTreeView.h"
#include "shell/base/ProgressForm.h"
#include "shell/pagebase/RunWorker.h"
#include "shell/pagebase/TransferTargets.h"
#include "shell/pagebase/iosdevicehelpers.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

#include <exception>

namespace {

QString qobjectText(const char* key) { return QCoreApplication::translate("QObject", key); }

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

// Transfer to an iPhone -----------------------------------------------------

void SMSMainForm::transferToIOS(const QList<_MsgMessage*>* list) {
    auto* node = static_cast<ItemModelMain::_IOSDeviceItemNode*>(transfertargets::choose(
        this, qobjectText("IDS_SEL_ONE_IOS_DEVICE"), devicesRoot_, NodeIOSDevice, source_));
    if (!node)
        return;
    IOSDevice& target = node->device;
    const QList<int> version = target.versionNumbers();
    if (!version.isEmpty() && version.first() <= 5) {
        showWarningBox(tr("Failed to recover. Only iOS 6 or above is supported."));
        return;
    }
    if (!iosdevicehelpers::checkBackupSettings(target, true, true))
        return;
    if (!target.productType.startsWith(QStringLiteral("iPhone"), Qt::CaseInsensitive) &&
        !askQuestion(tr("You can recover iMessage only to an iPad/iPod. Want to continue?")))
        return;
    const QString guide = findMyIphoneGuide();
    const QString detail = guide.isEmpty() ? tr("detail")
                                           : QStringLiteral("<a href=\"%1\">%2</a>")
                                                 .arg(guide.toHtmlEscaped(), tr("detail"));
    if (!askQuestion(tr("IDS_RESTORE_IOS_TIPS_FIND_MY_IPHONE_MUST_OFF").arg(detail)))
        return;

    QDir root;
    {
        ProgressForm form(QString(), this);
        IOSMobileBackupThread backup(&target, &form, this);
        if (!runWorker(form, backup))
            return;
        root = backup.rootDir();
    }
    ProgressForm cacheForm(QString(), this);
    BackupManifest manifest(root.filePath(target.uniqueDeviceId), this);
    try {
        manifest.readManifestPlist();
        manifest.load();
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()).toHtmlEscaped());
        return;
    }
    QDir cache;
    {
        ITunesCacheSMSThread copy(&manifest, &cacheForm, this);
        if (!runWorker(cacheForm, copy))
            return;
        cache = copy.cacheDir();
    }
    qint32 taken = 0;
    qint32 skipped = 0;
    {
        IOS6MessageDb cached(cache, target.mobileCountryCode, false);
        ProgressForm form(QString(), this);
        IOS6RestoreMessagesThread merge(target.mobileCountryCode, list, &cached, manifest.folder(), &form, this);
        if (!runWorker(form, merge))
            return;
        taken = merge.restoredCount;
        skipped = merge.unknownChatCount;
    }
    ProgressForm form(QString(), this);
    IOSMobileRestoreThread restore(&target, root, &form, this);
    if (!runWorker(form, restore))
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

// Printing -------------------------------------------------------------------

void SMSMainForm::printMessages(const QList<_MsgMessage*>& list) {
    MMSPrinter printer(this);
    printer.print(list);
}
void SMSMainForm::miPrintMMS() { printMessages(selectedMessages()); }
void SMSMainForm::miPrintHandle() { printMessages(shownMessages()); }
void SMSMainForm::miToolbarPrint() { printMessages(toolbarMessages()); }

// Actions and menus -----------------------------------------------------------

QList<PageAction> SMSMainForm::toolbarEntries() const {
    const bool iPhone = transfertargets::any(devicesRoot_, NodeIOSDevice, source_);
    switch (source_ ? source_->type : 0) {
    case NodeAndroidDevice:
        return {{":res/a2i.png", tr("IDS_MI_TRANSFER_TOOLBAR_MMS_A2I"), "miToolbarA2I", iPhone},
                {":res/mi_print.png", tr("IDS_MI_PRINT_TOOLBAR_MMS"), "miToolbarPrint"}};
    case NodeLocalDatabase:
        return {{":res/db2i.png", tr("IDS_MI_TRANSFER_TOOLBAR_MMS_DB2I"), "miToolbarDB2I", iPhone},
                {":res/mi_print.png", tr("IDS_MI_PRINT_TOOLBAR_MMS"), "miToolbarPrint"}};
    default:
        return {};
    }
}

QList<PageAction> SMSMainForm::conversationEntries() const {
    const bool iPhone = transfertargets::any(devicesRoot_, NodeIOSDevice, source_);
    switch (source_ ? source_->type : 0) {
    case NodeAndroidDevice:
        return {{":res/a2i.png", tr("IDS_MI_TRANSFER_HANDLE_MMS_A2I"), "miHandleA2I", iPhone},
                {":res/mi_print.png", tr("IDS_MI_PRINT_HANDLE_MMS"), "miPrintHandle"}};
    case NodeLocalDatabase:
        return {{":res/db2i.png", tr("IDS_MI_TRANSFER_HANDLE_MMS_DB2I"), "miHandleDB2I", iPhone},
                {":res/mi_print.png", tr("IDS_MI_PRINT_HANDLE_MMS"), "miPrintHandle"}};
    default:
        return {};
    }
}

QList<PageAction> SMSMainForm::messageEntries() const {
    const bool iPhone = transfertargets::any(devicesRoot_, NodeIOSDevice, source_);
    switch (source_ ? source_->type : 0) {
    case NodeAndroidDevice:
        return {{":res/a2i.png", tr("IDS_MI_TRANSFER_SEL_MMS_A2I"), "miMMSA2I", iPhone},
                {":res/mi_print.png", tr("IDS_MI_PRINT_SEL_MMS"), "miPrintMMS"}};
    case NodeLocalDatabase:
        return {{":res/db2i.png", tr("IDS_MI_TRANSFER_SEL_MMS_DB2I"), "miMMSDB2I", iPhone},
                {":res/mi_print.png", tr("IDS_MI_PRINT_SEL_MMS"), "miPrintMMS"}};
    default:
        return {};
    }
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
