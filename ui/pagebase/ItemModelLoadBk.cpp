/*
 * A flat list of backups, newest first, with name, date and folder columns. addBackup finds each
 * backup's place by date and rank and inserts it there, while data and backupAt map an index back
 * through cellNode to the node's shared manifest.
 */
#include "ItemModelLoadBk.h"

#include "ios/backup/BackupManifest.h"

#include <QBrush>
#include <QLocale>
#include <QPixmap>
#include <QSize>

namespace {

enum Column { Name, BackupDate, Path, ColumnCount };

}  // namespace

// Type 0 with no parent: every backup is a root row.
ItemModelLoadBk::_BKItemNode::_BKItemNode(const QSharedPointer<BackupManifest>& backup, int rank)
    : _ItemNode(0, backup->displayName(), nullptr), backup(backup), rank(rank) {}

ItemModelLoadBk::ItemModelLoadBk(QObject* parent) : AbsTreeItemModel(parent) {}

ItemModelLoadBk::_BKItemNode* ItemModelLoadBk::addBackup(const QSharedPointer<BackupManifest>& backup, int rank) {
    const QDateTime date = backup->info().Date;
    // True for the first listed row that is older, or equally old with a higher rank. With dates 5
    // and 3 (rank 2) listed, a new date 3 of rank 1 passes row 0, stops at row 1 because 1 < 2,
    // and lands between them; an equal date and rank goes after.
    const auto goesBefore = [&](const _BKItemNode* row) {
        const QDateTime& listed = row->backup->info().Date;
        return listed < date || (listed == date && rank < row->rank);
    };
    int row = 0;
    while (row < roots.size() && !goesBefore(static_cast<_BKItemNode*>(roots[row])))
        ++row;
    // The begin and end calls bracket the insert, so attached views add just that row.
    beginInsertRows(QModelIndex(), row, row);
    auto* node = new _BKItemNode(backup, rank);
    roots.insert(row, node);
    endInsertRows();
    return node;
}

QSharedPointer<BackupManifest> ItemModelLoadBk::backupAt(const QModelIndex& index) const {
    const _ItemNode* node = cellNode(index);
    // A null manifest for an index that cellNode maps to no node.
    return node ? static_cast<const _BKItemNode*>(node)->backup : QSharedPointer<BackupManifest>();
}

int ItemModelLoadBk::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant ItemModelLoadBk::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display text is given; other roles are left to the view.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case BackupDate:
        return QStringLiteral("Backup Date");
    case Path:
        return QStringLiteral("Path");
    }
    return {};
}

QVariant ItemModelLoadBk::data(const QModelIndex& index, int role) const {
    const _ItemNode* node = cellNode(index);
    if (!node)
        return {};
    // The cast relies on each row being a _BKItemNode, as addBackup makes them.
    const BackupManifest& backup = *static_cast<const _BKItemNode*>(node)->backup;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Name:
            return backup.displayName();
        case BackupDate:
            return QLocale::system().toString(backup.info().Date.toLocalTime(), QLocale::ShortFormat);
        case Path:
            return backup.folder().absolutePath();
        // Listed so that the switch names every enumerator; it yields an empty value.
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == Name)
            return QPixmap(QStringLiteral(":/res/icons/iphone.png")).scaledToWidth(18, Qt::FastTransformation);
        return {};
    case Qt::BackgroundRole:
        // Alternate striping: even rows (row 0 first) light grey, odd rows white.
        return index.row() % 2 ? QBrush(Qt::white) : QBrush(QColor(250, 250, 250, 255));
    case Qt::SizeHintRole:
        // A fixed row height of 25.
        return QSize(0, 25);
    default:
        return {};
    }
}
