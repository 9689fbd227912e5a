#pragma once
// The file-system page's tree of a device's folders and files, grown as the
// user opens folders. Points at the page's _FileItem trees, which the page
// deletes only after this model. GUI thread only.
#include "core/FileItem.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelFileSys : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _FileItemNode : _ItemNode {
        _FileItemNode(_FileItem* item, _ItemNode* parent)
            : _ItemNode(item && item->isFolder ? 1 : 0, item ? item->name : QString(), parent), item(item) {}
        _FileItem* item;      // not owned
        bool loaded = false;  // set by the page once the folder's content is listed
    };

    enum Column { Name, Modified, Type, Size, ColumnCount };

    explicit ItemModelFileSys(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Also true for a folder not listed yet: it may hold entries, so views
    // show it an expander.
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    // Appends a node for item under parent (a root for null) without a
    // signal; the caller announces a batch with emitLayoutChanged().
    _FileItemNode* addFileNode(_FileItemNode* parent, _FileItem* item);

    // "%L1 KB" of the size in KB rounded up ("1.04858e+06 KB" from 10^6 KB on).
    static QString sizeText(qint64 bytes);
};
