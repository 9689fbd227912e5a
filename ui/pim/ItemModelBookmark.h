#pragma once
// The bookmark page's tree, mirroring the bookmark folders. Points into the
// page's bookmark trees, which the page keeps alive until it resets or
// destroys this model. GUI thread only.
#include "core/Bookmark.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelBookmark : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _BookmarkItemNode : _ItemNode {
        _BookmarkItemNode(_Bookmark* bookmark, _ItemNode* parent) : _ItemNode(1, {}, parent), bookmark(bookmark) {}
        _Bookmark* bookmark;  // not owned
    };

    enum Column { Title, Url, ColumnCount };

    explicit ItemModelBookmark(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the trees below roots, siblings in order-index order at every
    // level; roots itself keeps its order.
    void setBookmarks(const QList<_Bookmark*>& roots);
};
