#include "ItemModelNotes.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QSize>

#include <algorithm>

ItemModelNotes::ItemModelNotes(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelNotes::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelNotes::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Modified:
        return QStringLiteral("Modification Date");
    case Title:
        return QStringLiteral("Title");
    case Summary:
        return QStringLiteral("Summary");
    }
    return {};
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
        return index.column() == Modified ? QVariant(rowIcon(icons::path("file.png"))) : QVariant();
    case Qt::BackgroundRole:
        return modelcells::solid(index.row() % 2 ? modelcells::kWhite : modelcells::kLightGrey);
    case Qt::SizeHintRole:
        return QSize(0, 25);
    default:
        return {};
    }
}

void ItemModelNotes::setNotes(QList<_Note>& list) {
    beginResetModel();
    deleteAllRoots();
    std::stable_sort(list.begin(), list.end(), [](const _Note& a, const _Note& b) { return a.modified > b.modified; });
    notes = list;
    roots.reserve(notes.size());
    for (const _Note& n : std::as_const(notes))
        roots.append(new _NotesItemNode(n));
    endResetModel();
}
