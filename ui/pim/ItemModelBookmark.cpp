/*
 * Turns bookmark roots into a tree model. setBookmarks resets the model and makes one node per
 * non-null root, sorted by bookmarkLessThan. It expands each folder root through addChildren,
 * which builds the levels below from an explicit work list. data maps a node's bookmark to its
 * title or url, a folder or file icon and a fixed row height. Nodes only point at the caller's
 * bookmarks.
 */
#include "ItemModelBookmark.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <QSize>

#include <algorithm>

namespace {

// Null entries are dropped. The sort is stable, so bookmarks that compare equal keep their input
// order.
QList<_Bookmark*> sortedCopy(const QList<_Bookmark*>& list) {
    QList<_Bookmark*> out;
    out.reserve(list.size());
    for (_Bookmark* b : list)
        if (b)
            out.append(b);
    std::stable_sort(out.begin(), out.end(), bookmarkLessThan);
    return out;
}

// Folder by folder from an explicit list: a device's tree may be deeper
// than the stack.
void addChildren(ItemModelBookmark::_BookmarkItemNode* top) {
    QList<ItemModelBookmark::_BookmarkItemNode*> folders{top};
    while (!folders.isEmpty()) {
        // Order of visits does not change the result, because each folder's children are appended
        // in sorted order.
        ItemModelBookmark::_BookmarkItemNode* folderNode = folders.takeLast();
        for (_Bookmark* child : sortedCopy(folderNode->bookmark->children)) {
            auto* node = new ItemModelBookmark::_BookmarkItemNode(child, folderNode);
            folderNode->children.append(node);
            // Any nonzero type counts as a folder and is queued for its own children.
            if (child->type != 0)
                folders.append(node);
        }
    }
}

}  // namespace

ItemModelBookmark::ItemModelBookmark(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelBookmark::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelBookmark::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Title"), QStringLiteral("Url")};
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

QVariant ItemModelBookmark::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _BookmarkItemNode*>(cellNode(index));
    if (!node || !node->bookmark)
        return {};
    const _Bookmark& b = *node->bookmark;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == Title ? b.title : b.url;
    case Qt::DecorationRole:
        if (index.column() != Title)
            return {};
        // Nonzero type shows the folder icon, and zero shows the file icon.
        return rowIcon(icons::path(b.type != 0 ? "folder.png" : "file.png"));
    case Qt::SizeHintRole:
        // Every row is 25 high, and a width of 0 leaves the width to the view.
        return QSize(0, 25);
    default:
        return {};
    }
}

void ItemModelBookmark::setBookmarks(const QList<_Bookmark*>& bookmarkRoots) {
    beginResetModel();
    // Old nodes are freed inside the reset, so the view never sees them after beginResetModel.
    deleteAllRoots();
    for (_Bookmark* b : sortedCopy(bookmarkRoots)) {
        auto* node = new _BookmarkItemNode(b, nullptr);
        roots.append(node);
        if (b->type != 0)
            addChildren(node);
    }
    endResetModel();
}
