/*
 * Presents a device's folders and files as a four-column tree model of name, modification time,
 * type and size. Each row is a _FileItemNode that points at a _FileItem, which the model reads but
 * does not own. addFileNode links new nodes under a parent or into the roots list. hasChildren
 * reports an expander for a folder whose loaded flag is still false, so a view can offer to open
 * it before its contents are listed.
 */
#include "ItemModelFileSys.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <QIcon>

ItemModelFileSys::ItemModelFileSys(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelFileSys::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelFileSys::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Date modified"),
                                    QStringLiteral("Type"), QStringLiteral("Size")};
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

bool ItemModelFileSys::hasChildren(const QModelIndex& parent) const {
    // Only the node is read: a worker may be filling the item's children.
    const auto* node = static_cast<const _FileItemNode*>(cellNode(parent));
    // A folder that is not listed yet has no child nodes, so the base class would answer false.
    // Only column 0 gets the expander.
    if (node && parent.column() == 0 && !node->loaded && node->item && node->item->isFolder)
        return true;
    return AbsTreeItemModel::hasChildren(parent);
}

QString ItemModelFileSys::sizeText(qint64 bytes) {
    // Whole kilobytes, rounded up: a double argument would switch to the
    // exponent form past six digits.
    const qint64 kb = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    return QStringLiteral("%L1 KB").arg(kb);
}

QVariant ItemModelFileSys::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _FileItemNode*>(cellNode(index));
    if (!node || !node->item)
        return {};
    const _FileItem& item = *node->item;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Name:
            // When an item's text is set, it replaces the file name in both the cell and its
            // tooltip.
            return item.text.isEmpty() ? item.name : item.text;
        case Modified:
            return modelcells::shortDateTime(item.time);
        case Type:
            return item.isFolder ? QStringLiteral("File Folder") : QStringLiteral("File");
        case Size:
            // Folders leave the size cell empty.
            return item.isFolder ? QString() : sizeText(item.size);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole: {
        if (index.column() != Name)
            return {};
        // Both icons are built on the first decoration request and then shared by every row.
        static const QIcon folderIcon(icons::path("folder.png"));
        static const QIcon fileIcon(icons::path("file.png"));
        return item.isFolder ? folderIcon : fileIcon;
    }
    default:
        return {};
    }
}

ItemModelFileSys::_FileItemNode* ItemModelFileSys::addFileNode(_FileItemNode* parent, _FileItem* item) {
    auto* node = new _FileItemNode(item, parent);
    (parent ? parent->children : roots).append(node);
    return node;
}
