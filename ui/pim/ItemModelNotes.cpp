/*
 * Lists notes as flat rows in three columns: modification date, title and summary. setNotes sorts
 * the given list newest first and rebuilds the root nodes through resetRoots, which is also handed
 * the notes member. data reads the _Note copied into each _NotesItemNode.
 */
#include "ItemModelNotes.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <algorithm>

ItemModelNotes::ItemModelNotes(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelNotes::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelNotes::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Modification Date"), QStringLiteral("Title"), QStringLiteral("Summary")};
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

QVariant ItemModelNotes::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _NotesItemNode*>(cellNode(index));
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Modified:
            return modelcells::shortDateTime(node->note.modified);
        case Title:
            return node->note.title;
        case Summary:
            return node->note.summary;
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        // Only the first column carries the file icon, passed through rowIcon.
        return index.column() == Modified ? QVariant(rowIcon(icons::path("file.png"))) : QVariant();
    }
    // Roles not handled above are answered by kGreyRows from the row number alone.
    return modelcells::kGreyRows.data(index.row(), role);
}

void ItemModelNotes::setNotes(QList<_Note>& list) {
    // The greater-than comparison puts the newest first, and stable_sort keeps notes with equal
    // times in the order the store returned them.
    std::stable_sort(list.begin(), list.end(), [](const _Note& a, const _Note& b) { return a.modified > b.modified; });
    resetRoots<_NotesItemNode>(notes, list);
}
