#pragma once
// The bookmarks page of a phone, an iOS device or a local database: the
// folder tree with its count and title search, addresses opened in the web
// browser, and the page's actions (backup, export, transfer to an iPhone,
// delete). Every action runs on the GUI thread behind its modal dialogs.
#include "ui/pagebase/PageSource.h"
#include "ui/pim/ItemModelBookmark.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QSharedPointer>

class LocalBookmarkDb;
class MyTreeView;
class QLabel;
class QLineEdit;
class QToolButton;

class BookmarksMainForm : public AbsMainForm {
    Q_OBJECT
public:
    BookmarksMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                      QWidget* parent = nullptr);
    ~BookmarksMainForm() override;

    // The selected records less those a selected folder already carries, in
    // the selection's order.
    QList<_Bookmark*> selectedBookmarks() const;
    void refresh();

    LocalBookmarkDb* store() const { return store_.data(); }
    ItemModelBookmark model;

    QLineEdit* txtKeyword = nullptr;
    QToolButton* btnSearch = nullptr;
    MyTreeView* listBookmarks = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void bookmarkDoubleClicked();
    void contextMenu();
    void btnSearchClicked();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    QList<_Bookmark*> bookmarks(Rows rows) const;
    void backupBookmarks(const QList<_Bookmark*>& list);
    void exportBookmarks(const QList<_Bookmark*>& list);
    void transferToIOS(const QList<_Bookmark*>& list);
    void transferToAndroid(const QList<_Bookmark*>& list);
    void deleteBookmarks(const QList<_Bookmark*>& list);
    void deleteAllBookmarks();

    PageSource source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<LocalBookmarkDb> store_;
    QList<_Bookmark*> roots_;  // owned, each with its subtree
};
