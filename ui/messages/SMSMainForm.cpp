/*
 * Builds the messages page: a conversation list on the left, and on the right a message list above
 * a bubble view. loadMessages chooses a message database by source kind and then readMessages
 * fills store_, groups its chats into handleModel, and shows every message. Picking a conversation
 * shows its messages in the order the date column's indicator sets. Both lists can be searched,
 * wrapping around from the current row. handleModel, smsModel and bubbleView all point into
 * store_, so the destructor detaches them before the store is released.
 */
#include "SMSMainForm.h"

#include "BubbleSurface.h"
#include "WebBubbleSurface.h"
#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadMessagesThread.h"
#include "core/MsgChat.h"
#include "core/MsgMessage.h"
#include "core/MsgOrder.h"
#include "core/MsgStore.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/messages/AbsIOSMessageDb.h"
#include "ios/messages/IOS5MessageDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOSLoadFileRelayThread.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "ui/pagebase/PageFrame.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/iosdevicehelpers.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

// The path is relative to a device cache folder and is used to detect which schema the copied
// database has.
const char* const kDeviceDb = "file-relay/var/mobile/Library/SMS/sms.db";

QVBoxLayout* flatVBox(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setSpacing(0);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

}  // namespace

SMSMainForm::SMSMainForm(const PageSource& source, QWidget* parent, BubbleSurface* surface)
    : AbsMainForm(parent), handleModel(this), smsModel(this), bubbleView(this), source_(source) {
    // The store is reset before any model or view is attached to it.
    resetMsgStore(store_);
    buildForm(surface);

    connect(listHandle, &MyTreeView::onSelectionChanged, this, &SMSMainForm::onHandleItemSelected);
    connect(treeViewSMS, &MyTreeView::onSelectionChanged, this, &SMSMainForm::onSMSItemSelected);
    connect(btnSearchHandle, &QToolButton::pressed, this, &SMSMainForm::findNextContact);
    connect(btnSearchSMS, &QToolButton::pressed, this, &SMSMainForm::findNextSMS);
    connectActions();
    // The filters let Enter in either search box start a search.
    txtHandleKeyword->installEventFilter(this);
    txtSMSKeyword->installEventFilter(this);
    setStyleSheet(appStyleSheet());

    listHandle->setModel(&handleModel);
    treeViewSMS->setModel(&smsModel);
    // ItemModelSms does not sort itself, so the order comes from onSMSSortIndicatorChanged
    // re-sorting the list.
    treeViewSMS->setSortingEnabled(true);
    treeViewSMS->header()->setSectionsMovable(false);
    treeViewSMS->header()->setSortIndicator(0, Qt::AscendingOrder);
    // Connected only now, so that setting the indicator re-sorts nothing.
    connect(treeViewSMS->header(), &QHeaderView::sortIndicatorChanged, this, &SMSMainForm::onSMSSortIndicatorChanged);

    lbConversation->setText(tr("IDS_ALL_MMS"));
    // Loading runs inside the constructor and may show progress and error dialogs.
    loadMessages();
}

SMSMainForm::~SMSMainForm() {
    // The views and the conversation view point into the store: detach them
    // before the records go.
    listHandle->setModel(nullptr);
    treeViewSMS->setModel(nullptr);
    // An empty list clears the bubbles that point at messages.
    bubbleView.showBubble({});
    store_.reset();
}

void SMSMainForm::buildForm(BubbleSurface* surface) {
    setObjectName(QStringLiteral("SMSMainForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(887, 631);
    auto* pageLayout = flatVBox(this);
    splitter_2 = new QSplitter(Qt::Horizontal, this);
    splitter_2->setHandleWidth(2);
    splitter_2->setChildrenCollapsible(false);
    pageLayout->addWidget(splitter_2);

    auto* widget_5 = new QWidget(splitter_2);
    auto* leftLayout = flatVBox(widget_5);
    // newSearchRow fills in the keyword box and button fields that the constructor connects
    // afterwards.
    leftLayout->addWidget(newSearchRow(widget_5, txtHandleKeyword, btnSearchHandle));
    listHandle = new MyTreeView(widget_5);
    listHandle->setIndentation(0);
    listHandle->setHeaderHidden(true);
    // Single selection matches onHandleItemSelected, which only reads the first selected row.
    listHandle->setSelectionMode(QAbstractItemView::SingleSelection);
    leftLayout->addWidget(listHandle);

    splitter = new QSplitter(Qt::Vertical, splitter_2);
    splitter->setHandleWidth(2);
    splitter->setChildrenCollapsible(false);
    auto* widget = new QWidget(splitter);
    widget->setFocusPolicy(Qt::WheelFocus);
    auto* listLayout = flatVBox(widget);
    listLayout->addWidget(newSearchRow(widget, txtSMSKeyword, btnSearchSMS));
    treeViewSMS = new MyTreeView(widget);
    treeViewSMS->setStyleSheet(QString());
    treeViewSMS->setDropIndicatorShown(false);
    // Several messages can be selected at once; selectedMessages returns them all.
    treeViewSMS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeViewSMS->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeViewSMS->setIndentation(2);
    treeViewSMS->setItemsExpandable(false);
    listLayout->addWidget(treeViewSMS);

    auto* widget_2 = new QWidget(splitter);
    widget_2->setFocusPolicy(Qt::WheelFocus);
    auto* viewLayout = flatVBox(widget_2);
    lbConversation = new QLabel(widget_2);
    lbConversation->setAlignment(Qt::AlignCenter);
    lbConversation->setFixedHeight(25);
    if (!surface)
        surface = new WebBubbleSurface(widget_2);
    webViewSMS = surface->widget();
    if (!webViewSMS)
        webViewSMS = new QWidget(widget_2);
    webViewSMS->setParent(widget_2);
    lbCount = new QLabel(tr("Total: %1").arg(0), widget_2);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbCount->setFixedHeight(25);
    viewLayout->addWidget(lbConversation);
    // The stretch factor of 1 gives the bubble view all the spare height.
    viewLayout->addWidget(webViewSMS, 1);
    viewLayout->addWidget(lbCount);
    // The surface is handed to bubbleView only after its widget is placed.
    bubbleView.setView(surface);
}

// ---------------------------------------------------------------- loading

void SMSMainForm::loadMessages() {
    switch (source_.kind()) {
    case PageSource::Kind::Android:
        chooseAndroidDb();
        break;
    case PageSource::Kind::IOS:
        chooseIosDb();
        break;
    case PageSource::Kind::LocalDb:
        // A local database folder is opened with no country code and no upgrade.
        openIos6Db(source_.folder(), QString(), false);
        break;
    case PageSource::Kind::None:
        break;
    }
    // When no database was opened, readMessages returns and the page stays empty.
    readMessages();
}

void SMSMainForm::openIos6Db(const QDir& folder, const QString& countryCode, bool upgrade) {
    // The folder, the database and the attachment root are set together, so attachments resolve
    // under the same cache.
    dbFolder_ = folder;
    db_.reset(new IOS6MessageDb(folder, countryCode, upgrade));
    bubbleView.setAttachmentRoot(folder.filePath(QStringLiteral("file-relay")));
}

void SMSMainForm::chooseAndroidDb() {
    AndroidDevice& device = *source_.android();
    // A stored phone is read from its own folder, as it stands.
    if (source_.stored()) {
        // A stored phone is opened with upgrade on, as the phone's cache is below.
        openIos6Db(source_.folder(), device.mmc, true);
        return;
    }
    source_.loadOnce(NodeMessages, [&] {
        return runUnder<AndroidLoadMessagesThread>(tr("Reading the Android phone's messages..."), this, &device);
    });
    // The cache is opened even when the load was cancelled, showing what an earlier load left.
    openIos6Db(device.cacheDir(), device.mmc, true);
}

void SMSMainForm::chooseIosDb() {
    IOSDevice& device = *source_.ios();
    if (source_.stored()) {
        openIos6Db(source_.folder(), device.mobileCountryCode, false);
        return;
    }
    const QList<int> version = device.versionNumbers();
    // An unknown version or a major version from 5 to 7 uses file relay; for example 6.1 gives [6,
    // 1] and uses it, while 8 goes through a backup.
    const bool fileRelay = version.isEmpty() || (version.first() >= 5 && version.first() <= 7);
    if (fileRelay) {
        ProgressForm form(tr("Reading the iPhone's messages..."), this);
        IOSLoadFileRelayThread loader(&device, &form, this);
        // After a completed copy the schema is detected. After a cancelled one, the earlier cache
        // is opened as the newer schema without detection.
        if (runWorker(form, loader))
            openDetectedIosDb(device);
        else
            openIos6Db(device.cacheDir(), device.mobileCountryCode, false);
        return;
    }

    // A failed settings check leaves the page with no database.
    if (!iosdevicehelpers::checkBackupSettings(device, true, false, this))
        return;
    try {
        BackupManifest* manifest = iosdevicehelpers::sharedDeviceBackup(
            device, *source_.session(), QObject::tr("IDS_BACKUPING_IOS_DEVICE"), this);
        if (!manifest) {
            // Without the backup and its manifest (a password prompt
            // cancelled) the copy cannot run: show what an earlier load left.
            openIos6Db(device.cacheDir(), device.mobileCountryCode, false);
            return;
        }
        ProgressForm form(tr("Copying the iPhone's messages from its backup..."), this);
        ITunesCacheSMSThread copy(manifest, device.cacheDir(), &form, this);
        if (!runWorker(form, copy)) {
            openIos6Db(device.cacheDir(), device.mobileCountryCode, false);
            return;
        }
        openDetectedIosDb(device);
    } catch (const std::exception& e) {
        // A failed backup clears the database, so readMessages shows nothing.
        db_.reset();
        showErrorBox(e);
    }
}

void SMSMainForm::openDetectedIosDb(IOSDevice& device) {
    const QDir folder = device.cacheDir();
    try {
        // Versions 5 and 6 each open their own reader; any other result throws into the handler
        // below.
        switch (AbsIOSMessageDb::detectVersion(folder.filePath(QLatin1String(kDeviceDb)))) {
        case 5:
            dbFolder_ = folder;
            // The older reader is given no upgrade flag.
            db_.reset(new IOS5MessageDb(folder, device.mobileCountryCode));
            bubbleView.setAttachmentRoot(folder.filePath(QStringLiteral("file-relay")));
            return;
        case 6:
            openIos6Db(folder, device.mobileCountryCode, false);
            return;
        default:
            throw std::runtime_error("invalid IOS db.");
        }
    } catch (const std::exception& e) {
        // The page stays without a database rather than showing a cache it
        // could not read.
        db_.reset();
        showErrorBox(e);
    }
}

void SMSMainForm::readMessages() {
    if (!db_)
        return;
    try {
        // The database fills the page's store, which the models and bubble view then point into.
        db_->messages(store_, 0);
        // Chats are grouped by identifier and only the groups are kept; the handle model sorts
        // them.
        QList<MsgChatGroup> groups = chatsByIdentifier(store_).values();
        handleModel.setChats(groups);
        // A null conversation means "all messages", as the label text shows.
        showMessages(allMessages(store_), nullptr);
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

// ---------------------------------------------------------------- lists

void SMSMainForm::showMessages(const QList<_MsgMessage*>& messages, _MsgChat* conversation) {
    // The conversation is kept so that a later re-sort can show the same one again.
    currentChat_ = conversation;
    QList<_MsgMessage*> sorted = messages;
    // The list, the count and the bubbles all use this one order, so a list row number is also a
    // bubble position.
    if (treeViewSMS->header()->sortIndicatorOrder() == Qt::DescendingOrder)
        sortMessagesDescending(sorted);
    else
        sortMessages(sorted);
    smsModel.setMessages(sorted);
    lbCount->setText(tr("Total: %1").arg(sorted.size()));
    bubbleView.showBubble(sorted);
    lbConversation->setText(currentChat_ ? currentChat_->displayName(false) : tr("IDS_ALL_MMS"));
}

void SMSMainForm::clearMessages() {
    currentChat_ = nullptr;
    smsModel.clear();
    bubbleView.showBubble({});
    lbCount->setText(tr("Total: %1").arg(0));
    lbConversation->setText(tr("IDS_ALL_MMS"));
}

QList<_MsgMessage*> SMSMainForm::selectedMessages() const {
    QList<_MsgMessage*> list;
    // With no model set, as after the destructor detaches it, there is nothing to read.
    if (!treeViewSMS->selectionModel())
        return list;
    for (const QModelIndex& index : treeViewSMS->selectionModel()->selectedRows(0))
        if (auto* m = static_cast<_MsgMessage*>(index.internalPointer()))
            list << m;
    return list;
}

void SMSMainForm::onHandleItemSelected(const QItemSelection&, const QItemSelection&) {
    const QModelIndexList rows = listHandle->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    auto* node = static_cast<Node*>(rows.first().internalPointer());
    // Only type-1 nodes are conversation nodes; any other node is ignored before the cast.
    if (!node || node->type != 1)
        return;
    const auto* conversation = static_cast<ItemModelSMSHandle::_HandleItemNode*>(node);
    if (conversation->chats.isEmpty()) {
        clearMessages();
        return;
    }
    // The first chat names the conversation in the label above the bubbles.
    showMessages(chatMessages(conversation->chats), conversation->chats.first());
}

void SMSMainForm::onSMSItemSelected(const QItemSelection& selected, const QItemSelection&) {
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty())
        return;
    const QModelIndex first = indexes.first();
    // Rows with no message behind them do not scroll the bubble view.
    if (!smsModel.rowIndex(first.row()).internalPointer())
        return;
    // This relies on the bubbles being in the same order as the list rows.
    bubbleView.scrollToPos(first.row());
}

void SMSMainForm::onSMSSortIndicatorChanged(int column, Qt::SortOrder) {
    if (column != 0) {
        // Only the date sorts; setting the indicator back signals again.
        treeViewSMS->header()->setSortIndicator(0, Qt::AscendingOrder);
        return;
    }
    // The messages already shown are re-sorted and the current conversation is kept.
    showMessages(QList<_MsgMessage*>(smsModel.messages), currentChat_);
}

// ---------------------------------------------------------------- searches

void SMSMainForm::findNextSMS() {
    if (txtSMSKeyword->text().trimmed().isEmpty())
        return;
    if (smsModel.messages.isEmpty()) {
        // A keyword search over an empty list reports at once.
        showInfoBox(tr("IDS_CAN_NOT_FOUND_AND_SMS"));
        return;
    }
    searchNext(treeViewSMS, txtSMSKeyword, true);
}

void SMSMainForm::findNextContact() {
    if (txtHandleKeyword->text().trimmed().isEmpty())
        return;
    searchNext(listHandle, txtHandleKeyword, false);
}

void SMSMainForm::searchNext(QAbstractItemView* view, QLineEdit* edit, bool messages) {
    const QString keyword = edit->text().trimmed();
    QAbstractItemModel* model = view->model();
    const int count = model->rowCount();
    const QModelIndex current = view->currentIndex();
    // With no current row the search starts at the top.
    const int start = current.isValid() ? current.row() + 1 : 0;
    // From the row after the current one to the end, then from the top up to
    // and including the current row.
    for (int k = 0; k < count; ++k) {
        // With 5 rows and row 3 current, start is 4 and the rows tried are 4, 0, 1, 2, 3.
        const int row = (start + k) % count;
        // Messages are matched on their full display text from the model's list; conversations are
        // matched on the row text.
        const QString text = messages ? smsModel.messages[row]->displayText()
                                      : model->index(row, 0).data(Qt::DisplayRole).toString();
        if (text.contains(keyword, Qt::CaseInsensitive)) {
            // The first match becomes current and the search stops there.
            view->setCurrentIndex(model->index(row, 0));
            return;
        }
    }
    showInfoBox((messages ? tr("IDS_CAN_NOT_FOUNDSMS_KEYWORD_%0") : tr("IDS_CAN_NOT_FOUNDCONTACT_KEYWORD_%0"))
                    .arg(keyword));
}

bool SMSMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter in a keyword box are consumed and do not reach the box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == txtSMSKeyword) {
                findNextSMS();
                return true;
            }
            if (watched == txtHandleKeyword) {
                findNextContact();
                return true;
            }
        }
    }
    // Every other event, and Enter in any other widget, goes to the base filter.
    return AbsMainForm::eventFilter(watched, event);
}

void SMSMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The conversation list gets 40% of the width and the right side 60%; the message list gets
    // 30% of the height and the bubbles 70%.
    splitter_2->setSizes({int(w * 0.4), int(w * 0.6)});
    splitter->setSizes({int(h * 0.3), int(h * 0.7)});
    // Column widths share the right side's width less 23 pixels; at 887 wide that is int(532.2 -
    // 23) = 509.
    const int m = int(w * 0.6 - 23);
    QHeaderView* header = treeViewSMS->header();
    // At that width the four columns get 101, 50, 101 and 101 pixels.
    header->resizeSection(0, int(m * 0.2));
    header->resizeSection(1, int(m * 0.1));
    header->resizeSection(2, int(m * 0.2));
    header->resizeSection(3, int(m * 0.2));
}
