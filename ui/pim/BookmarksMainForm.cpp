/*
 * A bookmarks page whose folder tree is drawn by an ItemModelBookmark. The model's nodes point
 * into the records held in roots_. The constructor opens the page's LocalBookmarkDb for the
 * source's store file. Unless the source is of kind None, it then runs load, which hands that
 * store to loadDeviceStore with the Android and iOS load workers, and refresh, which reads the
 * store back into roots_ and the model. commands maps toolbar and row-menu actions onto private
 * methods that take the records chosen by a Rows value. Deletion only works on a LocalDb source
 * and ends with refresh and localDbChanged.
 */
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
#include "ui/pagebase/DeviceLoads.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"

#include <QDateTime>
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

BookmarksMainForm::BookmarksMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("BookmarksMainForm"));
    resize(951, 640);
    setWindowTitle(QStringLiteral("Form"));
    const auto [body, bodyLayout] = buildPageBody(this);
    QWidget* searchRow = newSearchRow(body, txtKeyword, btnSearch);
    searchRow->setObjectName(QStringLiteral("widget_2"));
    searchRow->layout()->setObjectName(QStringLiteral("horizontalLayout"));
    txtKeyword->setObjectName(QStringLiteral("txtKeyword"));
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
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

    // The store is opened even for a None source, so store_ is never null; the destructor's close
    // relies on that.
    store_.reset(new LocalBookmarkDb(source_.storeFile(NodeBookmarks)));
    if (source_.kind() == PageSource::Kind::None)
        return;
    // load is given the store before refresh reads it, so the first tree shows what the load left
    // there.
    load();
    refresh();
}

BookmarksMainForm::~BookmarksMainForm() {
    // The model is emptied before the records are deleted, so it never holds nodes pointing at
    // freed bookmarks.
    model.setBookmarks({});
    qDeleteAll(roots_);
    store_->close();
}

void BookmarksMainForm::load() {
    loadDeviceStore<AndroidLoadBookmarksThread, IOSLoadBookmarksThread>(
        this, source_, NodeBookmarks, *store_, tr("IDS_LOADING_ANDROID_BOOKMARKS"),
        tr("Reading the iPhone's bookmarks..."), tr("IDS_BEFORE_LOAD_IOS_BOOKMARKS_TIPS"));
}

void BookmarksMainForm::refresh() {
    try {
        // The returned roots are new records that this page owns from here on; roots_ takes them
        // over below.
        QList<_Bookmark*> roots = store_->load();
        qint64 count = 0;
        for (const _Bookmark* root : std::as_const(roots))
            count += root->type == 0 ? 1 : root->countBookmarks();
        // The model moves to the new roots before the old ones are deleted. If store_->load
        // throws, the model and roots_ stay as they were and the error goes to a box.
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
    // Only column-0 rows are taken, so a row counts once however many of its cells are selected.
    for (const QModelIndex& index : listBookmarks->selectionModel()->selectedRows(0))
        if (auto* node = static_cast<BookmarkNode*>(index.internalPointer()))
            picked.append(node->bookmark);
    const QSet<const _Bookmark*> chosen(picked.cbegin(), picked.cend());
    QList<_Bookmark*> list;
    for (_Bookmark* b : std::as_const(picked)) {
        bool carried = false;
        // A record is dropped when any ancestor on its parent chain was also picked. With a folder
        // F and its child B both selected, only F is returned.
        for (const _Bookmark* up = b->parent; up && !carried; up = up->parent)
            carried = chosen.contains(up);
        if (!carried)
            list.append(b);
    }
    return list;
}

QList<_Bookmark*> BookmarksMainForm::bookmarks(Rows rows) const {
    // Rows::Selected gives the selection, even when it is empty. SelectedOrAll gives the selection
    // if there is one and the top-level roots_ otherwise. Every other value gives roots_.
    const bool any = listBookmarks->selectionModel()->hasSelection();
    return rows == Rows::Selected || (rows == Rows::SelectedOrAll && any) ? selectedBookmarks() : roots_;
}

void BookmarksMainForm::bookmarkDoubleClicked() {
    for (const QModelIndex& index : listBookmarks->selectionModel()->selectedRows(0)) {
        const auto* node = static_cast<BookmarkNode*>(index.internalPointer());
        // Rows of a type other than 0 carry no address and are skipped; each selected address is
        // handled on its own.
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
    // A blank or all-space keyword does nothing.
    if (keyword.isEmpty())
        return;
    const QList<Node*> nodes = model.allNodes();
    // The search starts at the row after the current one. indexOf gives -1 when nothing is
    // current, and the search then starts at 0.
    const qsizetype current = nodes.indexOf(static_cast<Node*>(listBookmarks->currentIndex().internalPointer()));
    const qsizetype start = current < 0 ? 0 : current + 1;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // The modulo wraps past the end. With 10 nodes and the current one at 9, start is 10 and
        // the first node tried is 10 % 10 = 0. The loop never runs on an empty tree, so the size
        // is never zero here.
        auto* node = static_cast<BookmarkNode*>(nodes[(start + i) % nodes.size()]);
        if (!node->bookmark->title.contains(keyword, Qt::CaseInsensitive))
            continue;
        // Every ancestor is expanded so that the match is visible before it becomes current.
        for (Node* up = node; up; up = up->parent)
            listBookmarks->expand(model.indexOfNode(up).siblingAtColumn(0));
        listBookmarks->setCurrentIndex(model.indexOfNode(node).siblingAtColumn(0));
        return;
    }
    // Reached when no title matches, including on an empty tree.
    showInfoBox(tr("IDS_CANNOT_FIND_BOOKMARKS_KW_%1").arg(keyword));
}

void BookmarksMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    // The two columns share the width less 23 pixels, 40 to 60. A width of 1023 gives 400 and 600.
    const int w = width() - 23;
    listBookmarks->setColumnWidth(0, int(w * 0.4));
    listBookmarks->setColumnWidth(1, int(w * 0.6));
}

QList<PageCommand> BookmarksMainForm::commands() {
    const PageSource::Kind kind = source_.kind();
    const bool iPhone = source_.hasTarget(PageSource::Kind::IOS);
    // on wraps a member action into a Rows handler that resolves its records through
    // bookmarks(rows).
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
                        // Only SelectedOrAll with nothing selected empties the whole store; any
                        // other call deletes the selected records, less those under a selected
                        // folder.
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
    // The row menu opens only when the selection yields at least one record.
    if (!selectedBookmarks().isEmpty())
        showContextMenu(Place::RowMenu);
}

void BookmarksMainForm::backupBookmarks(const QList<_Bookmark*>& list) {
    if (!list.isEmpty())
        transferflow::toLocalDb<LocalBookmarkDb, BackupBookmarsThread>(this, source_, NodeBookmarks,
                                                                       tr("IDS_TITLE_BACKUPING_BOOKMARKS"), list);
}

void BookmarksMainForm::exportBookmarks(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    // The proposed name in the home folder carries the current time as yyyyMMddhhmmss, so each
    // export proposes a fresh name.
    const QString proposed = QDir::home().filePath(
        QStringLiteral("bookmarks-%1.html").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
    const QString path = askSaveFileName(this, QString(), proposed, QString());
    // An empty path is the dialog's Cancel.
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_TITLE_EXPORT_BOOKMARKS"), this);
    ExportBookmarkThread thread(list, path, &form, this);
    runWorker(form, thread);
}

void BookmarksMainForm::transferToIOS(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    transferflow::toIPhoneBySync<LocalBookmarkDb, IOSLoadBookmarksThread, IOSRestoreBookmarksThread>(
        this, source_, NodeBookmarks, tr("Reading the iPhone's bookmarks..."), tr("IDS_TRANSFERING_BOOKMARKS_TO_IOS"),
        list);
}

void BookmarksMainForm::transferToAndroid(const QList<_Bookmark*>& list) {
    if (list.isEmpty())
        return;
    transferflow::toAndroid<LocalBookmarkDb>(
        this, source_, NodeBookmarks, tr("IDS_RESTORE_BOOKMARKS_TO_ANDROID"), this,
        [&](AndroidDevice* phone, LocalBookmarkDb* store, ProgressForm* form) {
            return std::make_unique<AndroidRestoreBookmarksThread>(phone, store, list, form, this);
        });
}

void BookmarksMainForm::deleteBookmarks(const QList<_Bookmark*>& list) {
    // Deletion needs a LocalDb source, a non-empty list and the user's yes.
    if (source_.kind() != PageSource::Kind::LocalDb || list.isEmpty() ||
        !askQuestion(tr("IDS_CONFIRM_DEL_BOOKMARKS")))
        return;
    // The list holds no record beneath another one in it, since selectedBookmarks dropped those.
    // If deleteInOneTransaction returns false, nothing is reported or reloaded.
    if (!deleteInOneTransaction(*store_, [&] {
            for (const _Bookmark* b : list)
                store_->deleteBookmark(b);
            return true;
        }))
        return;
    showInfoBox(tr("IDS_DEL_BOOKMARKS_SUC"));
    // refresh deletes the old records that list points to, so list is not read after this call.
    refresh();
    localDbChanged(source_);
}

void BookmarksMainForm::deleteAllBookmarks() {
    // deleteWholeStore asks with the first text and reports with the second; on false the page is
    // left as it was.
    if (source_.kind() != PageSource::Kind::LocalDb ||
        !deleteWholeStore(*store_, tr("IDS_CONFIRM_DEL_ALL_BOOKMARKS"), tr("IDS_DEL_ALL_BOOKMARKS_SUC")))
        return;
    refresh();
    localDbChanged(source_);
}
