#include "BookmarksMainForm.h"

#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadBookmarksThread.h"
#include "android/workers/AndroidRestoreBookmarksThread.h"
#include "core/FileUtils.h"
#include "export/workers/ExportBookmarkThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadBookmarksThread.h"
#include "ios/workers/IOSRestoreBookmarksThread.h"
#include "localdb/LocalBookmarkDb.h"
#include "localdb/workers/BackupBookmarsThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/pagebase/TransferTargets.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace {

using Node = AbsTreeItemModel::_ItemNode;
using BookmarkNode = ItemModelBookmark::_BookmarkItemNode;

}  // namespace

BookmarksMainForm::BookmarksMainForm(Node* source, Node* devicesRoot, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source), devicesRoot_(devicesRoot) {
    setObjectName(QStringLiteral("BookmarksMainForm"));
    resize(951, 640);
    setWindowTitle(QStringLiteral("Form"));
    const auto [body, bodyLayout] = buildPageBody(this);
    auto* searchRow = new QWidget(body);
    searchRow->setObjectName(QStringLiteral("widget_2"));
    searchRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setObjectName(QStringLiteral("horizontalLayout"));
    searchLayout->setSpacing(0);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    txtKeyword = new QLineEdit(searchRow);
    txtKeyword->setObjectName(QStringLiteral("txtKeyword"));
    btnSearch = new QToolButton(searchRow);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("..."));
    btnSearch->setIcon(QIcon(QStringLiteral(":/res/search.png")));
    searchLayout->addWidget(txtKeyword);
    searchLayout->addWidget(btnSearch);
    listBookmarks = newPageList(body, "listBookmarks", 20);
    listBookmarks->header()->setVisible(true);
    // The page sizes both columns itself (resizeEvent).
    listBookmarks->header()->setStretchLastSection(false);
    lbCount = new QLabel(QStringLiteral("Total: 0"), body);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bodyLayout->addWidget(searchRow);
    bodyLayout->addWidget(listBookmarks);
    bodyLayout->addWidget(lbCount);

    setStyleSheet(appStyleSheet());
    connect(listBookmarks, &MyTreeView::doubleClicked, this, &BookmarksMainForm::bookmarkDoubleClicked);
    connect(listBookmarks, &MyTreeView::createContextMenu, this, &BookmarksMainForm::contextMenu);
    connect(btnSearch, &QToolButton::pressed, this, &BookmarksMainForm::btnSearchClicked);
    connect(txtKeyword, &QLineEdit::returnPressed, this, &BookmarksMainForm::btnSearchClicked);
    listBookmarks->setModel(&model);

    store_.reset(new LocalBookmarkDb(source_.filePath(QStringLiteral("bookmarks.db"))));
    if (source_.kind() == PageSource::Kind::Other)
        return;
    load();
    refresh();
}

BookmarksMainForm::~BookmarksMainForm() {
    model.setBookmarks({});
    qDeleteAll(roots_);
    store_->close();
}

void BookmarksMainForm::load() {
    if (AndroidDevice* phone = source_.android()) {
        QDateTime& loaded = phone->lastLoad[AndroidDevice::Bookmarks];
        if (!source_.connected() || loaded.isValid())
            return;
        try {
            if (QFileInfo::exists(store_->filePath()))
                store_->deleteDatabase();
        } catch (const std::exception& e) {
            showErrorBox(e);
            return;
        }
        ProgressForm form(tr("IDS_LOADING_ANDROID_BOOKMARKS"), this);
        AndroidLoadBookmarksThread thread(phone, store_.data(), &form, this);
        if (runWorker(form, thread))
            loaded = QDateTime::currentDateTime();
    } else if (IOSDevice* iphone = source_.ios()) {
        if (!source_.connected())
            return;
        showInfoBox(BoxText::rich(tr("IDS_BEFORE_LOAD_IOS_BOOKMARKS_TIPS")));
        QDateTime& loaded = iphone->lastLoad[IOSDevice::Bookmarks];
        if (loaded.isValid())
            return;
        ProgressForm form(QString(), this);
        IOSLoadBookmarksThread thread(iphone, store_.data(), &form, this);
        if (runWorker(form, thread))
            loaded = QDateTime::currentDateTime();
    }
}

void BookmarksMainForm::refresh() {
    try {
        QList<_Bookmark*> roots = store_->load();
        qint64 count = 0;
        for (const _Bookmark* root : std::as_const(roots))
            count += root->type == 0 ? 1 : root->countBookmarks();
        model.setBookmarks(roots);
        qDeleteAll(roots_);
        roots_ = roots;
        lbCount->setText(tr("Total:%1").arg(count));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

QList<_Bookmark*> BookmarksMainForm::selectedBookmarks() const {
    QList<_Bookmark*> picked;
    for (const QModelIndex& index : listBookmarks->selectionModel()->selectedRows(0))
        if (auto* node = static_cast<BookmarkNode*>(index.internalPointer()))
            picked.append(node->bookmark);
    const QSet<const _Bookmark*> chosen(picked.cbegin(), picked.cend());
    QList<_Bookmark*> list;
    for (_Bookmark* b : std::as_const(picked)) {
        bool carried = false;
        for (const _Bookmark* up = b->parent; up && !carried; up = up->parent)
            carried = chosen.contains(up);
        if (!carried)
            list.append(b);
    }
    return list;
}

QList<_Bookmark*> BookmarksMainForm::bookmarks(Rows rows) const {
    const bool any = listBookmarks->selectionModel()->hasSelection();
    return rows == Rows::Selected || (rows == Rows::SelectedOrAll && any) ? selectedBookmarks() : roots_;
}

void BookmarksMainForm::bookmarkDoubleClicked() {
    for (const QModelIndex& index : listBookmarks->selectionModel()->selectedRows(0)) {
        const auto* node = static_cast<BookmarkNode*>(index.internalPointer());
        if (!node || node->bookmark->type != 0)
            continue;
        // Only a web address reaches the browser: a file, script or custom
        // address from the phone could run something on this computer.
        const QUrl url(node->bookmark->url);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            shellOpen(url.toString());
        else
            showWarningBox(tr("IDS_BOOKMARK_NOT_WEB_ADDRESS_%1").arg(node->bookmark->url));
    }
}

void BookmarksMainForm::btnSearchClicked() {
    const QString keyword = txtKeyword->text().trimmed();
    if (keyword.isEmpty())
        return;
    const QList<Node*> nodes = model.allNodes();
    const qsizetype current = nodes.indexOf(static_cast<Node*>(listBookmarks->currentIndex().internalPointer()));
    const qsizetype start = current < 0 ? 0 : current + 1;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        auto* node = static_cast<BookmarkNode*>(nodes[(start + i) % nodes.size()]);
        if (!node->bookmark->title.contains(keyword, Qt::CaseInsensitive))
            continue;
        for (Node* up = node; up; up = up->parent)
            listBookmarks->expand(model.indexOfNode(up).siblingAtColumn(0));
        listBookmarks->setCurrentIndex(model.indexOfNode(node).siblingAtColumn(0));
        return;
    }
    showInfoBox(tr("IDS_CANNOT_FIND_BOOKMARKS_KW_%1").arg(keyword));
}

void BookmarksMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = width() - 23;
    listBookmarks->setColumnWidth(0, int(w * 0.4));
    listBookmarks->setColumnWidth(1, int(w * 0.6));
}

QList<PageCommand> BookmarksMainForm::commands() {
    const PageSource::Kind kind = source_.kind();
    const bool iPhone = transfertargets::any(devicesRoot_, NodeIOSDevice, source_.node());
    const auto on = [this](void (BookmarksMainForm::*op)(const QList<_Bookmark*>&)) {
        return [this, op](Rows rows) { (this->*op)(bookmarks(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/save-to-database.png", on(&BookmarksMainForm::backupBookmarks))
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_BOOKMARKS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_BOOKMARKS"))
            .offeredIf(kind == PageSource::Kind::Android),
        PageCommand(":res/a2i.png", on(&BookmarksMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarA2I", tr("IDS_MI_TOOLBAR_TRANSFER_A2I"))
            .at(Place::RowMenu, "miA2I", tr("IDS_MI_TRANSFER_A2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == PageSource::Kind::Android),
        PageCommand(":res/db2i.png", on(&BookmarksMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == PageSource::Kind::LocalDb),
        PageCommand(":res/mi_export-sms.png", on(&BookmarksMainForm::exportBookmarks))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_BOOKMARKS"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_BOOKMARKS"))
            .offeredIf(kind == PageSource::Kind::Android || kind == PageSource::Kind::LocalDb),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        if (rows == Rows::SelectedOrAll && !listBookmarks->selectionModel()->hasSelection())
                            deleteAllBookmarks();
                        else
                            deleteBookmarks(selectedBookmarks());
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_BOOKMARKS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(kind == PageSource::Kind::LocalDb),
    } + unofferedTransfers(on(&BookmarksMainForm::transferToIOS), on(&BookmarksMainForm::transferToAndroid));
}

void BookmarksMainForm::contextMenu() {
    if (!selectedBookmarks().isEmpty())
        showContextMenu(Place::RowMenu);
}

void BookmarksMainForm::backupBookmarks(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    LocalDbSelForm chooser(this, source_.backupName());
    if (execDialog(chooser) != 1)
        return;
    LocalBookmarkDb target(chooser.dbDir.filePath(QStringLiteral("bookmarks.db")));
    ProgressForm form(tr("IDS_TITLE_BACKUPING_BOOKMARKS"), this);
    BackupBookmarsThread thread(&target, list, &form, this);
    const bool done = runWorker(form, thread);
    target.close();
    if (done)
        emit backupFinished(chooser.dbDir.dirName());
}

void BookmarksMainForm::exportBookmarks(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    const QString proposed = QDir::home().filePath(
        QStringLiteral("bookmarks-%1.html").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
    const QString path = askSaveFileName(this, QString(), proposed, QString());
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_TITLE_EXPORT_BOOKMARKS"), this);
    ExportBookmarkThread thread(list, path, &form, this);
    runWorker(form, thread);
}

void BookmarksMainForm::transferToIOS(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    auto* node = static_cast<_IOSDeviceItemNode*>(transfertargets::choose(
        this, QCoreApplication::translate("QObject", "IDS_SEL_ONE_IOS_DEVICE"), devicesRoot_, NodeIOSDevice,
        source_.node()));
    if (!node)
        return;
    // A copy: the target's own page keeps its load time.
    IOSDevice target = node->device;
    LocalBookmarkDb cache(target.cacheDir().filePath(QStringLiteral("bookmarks.db")));
    {
        ProgressForm form(QString(), this);
        IOSLoadBookmarksThread loader(&target, &cache, &form, this);
        if (!runWorker(form, loader)) {
            cache.close();
            return;
        }
    }
    ProgressForm form(tr("IDS_TRANSFERING_BOOKMARKS_TO_IOS"), this);
    IOSRestoreBookmarksThread restore(&target, &cache, list, &form, this);
    runWorker(form, restore);
    cache.close();
}

void BookmarksMainForm::transferToAndroid(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    auto* node = static_cast<_AndroidDeviceItemNode*>(
        transfertargets::choose(this, QCoreApplication::translate("QObject", "IDS_SEL_ONE_ANDROID_DEVICE"),
                                devicesRoot_, NodeAndroidDevice, source_.node()));
    if (!node)
        return;
    ProgressForm form(tr("IDS_RESTORE_BOOKMARKS_TO_ANDROID"), this);
    LocalBookmarkDb cache(node->device.cacheDir().filePath(QStringLiteral("bookmarks.db")));
    AndroidRestoreBookmarksThread thread(&node->device, &cache, list, &form, this);
    runWorker(form, thread);
    cache.close();
}

void BookmarksMainForm::deleteBookmarks(const QList<_Bookmark*>& list) {
    if (source_.kind() != PageSource::Kind::LocalDb || list.isEmpty() ||
        !askQuestion(tr("IDS_CONFIRM_DEL_BOOKMARKS")))
        return;
    if (!deleteInOneTransaction(*store_, [&] {
            for (const _Bookmark* b : list)
                store_->deleteBookmark(b);
            return true;
        }))
        return;
    showInfoBox(tr("IDS_DEL_BOOKMARKS_SUC"));
    refresh();
    localDbChanged(source_.node());
}

void BookmarksMainForm::deleteAllBookmarks() {
    if (source_.kind() != PageSource::Kind::LocalDb || !askQuestion(tr("IDS_CONFIRM_DEL_ALL_BOOKMARKS")))
        return;
    try {
        store_->deleteDatabase();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    showInfoBox(tr("IDS_DEL_ALL_BOOKMARKS_SUC"));
    refresh();
    localDbChanged(source_.node());
}
