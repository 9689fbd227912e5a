/*
 * Shows one music or ringtone track per row in four columns, reading the _MusicTrack copy held in
 * each row node. appendNode adds rows without a signal, so the caller must announce the change
 * after appending.
 */
#include "ItemModelMusic.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

ItemModelMusic::ItemModelMusic(int kind, QObject* parent) : AbsTreeItemModel(parent), kind(kind) {}

int ItemModelMusic::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

// Either orientation gets the titles.
QVariant ItemModelMusic::headerData(int section, Qt::Orientation, int role) const {
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Date modified"), QStringLiteral("Duration"),
                                    QStringLiteral("Size")};
    return modelcells::columnTitle(titles, section, role);
}

QVariant ItemModelMusic::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _MusicItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _MusicTrack& t = node->track;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The ColumnCount case, or any column outside the enum, falls through to an empty value.
        switch (Column(index.column())) {
        case Name:
            return t.name;
        case Modified:
            return modelcells::shortDateTime(t.modified);
        case Duration:
            return modelcells::minutesSeconds(t.duration);
        case Size:
            // Size is stored in bytes and shown in whole KiB, rounded down, with locale digit
            // grouping: 1536 bytes shows as 1 KB and 2097152 as 2,048 KB in an English locale.
            return QStringLiteral("%L1 KB").arg(t.size / 1024);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        // Only the Name column carries an icon.
        if (index.column() != Name)
            return {};
        // Any kind other than 17 gets the ringtone icon.
        return rowIcon(icons::path(kind == 17 ? "mu.png" : "ring.png"));
    }
    return modelcells::kBlueRows.data(index.row(), role);
}

void ItemModelMusic::appendNode(_MusicItemNode* node) {
    node->parent = nullptr;
    roots.append(node);
}
