#pragma once
// Base of the list and tree models: the rows are a forest of _ItemNode
// objects owned by the model, in one column without a title. Derived models
// add cells and node classes carrying their records, and their own columns
// and titles where they have more. Read-only: nothing is editable, dragged or
// dropped. GUI thread only.
#include <QAbstractItemModel>
#include <QList>
#include <QString>

class AbsTreeItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // One row. Owns its children; deleting a node deletes its subtree. The
    // constructor does not link the node into any list: the creator appends
    // it to parent->children (or the model's roots), normally through
    // appendRow().
    struct _ItemNode {
        _ItemNode(int type, const QString& text, _ItemNode* parent);
        virtual ~_ItemNode();
        _ItemNode(const _ItemNode&) = delete;
        _ItemNode& operator=(const _ItemNode&) = delete;

        // Number of direct children whose type equals type.
        int countChildren(int type) const;

        int type;
        QString text;
        // The index index() last created for this node: a hint only, its row
        // is checked against the parent's list before use.
        QModelIndex cachedIndex;
        _ItemNode* parent;
        QList<_ItemNode*> children;
    };

    explicit AbsTreeItemModel(QObject* parent = nullptr);
    ~AbsTreeItemModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    // Column 0 of the parent node at its current row.
    QModelIndex parent(const QModelIndex& child) const override;
    // Children hang under column 0 only, as views expect of a tree.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Invalid: the one column has no title.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Index of node at its current row, in the column index() last used for
    // it (0 when none); invalid for a node in no list.
    QModelIndex indexOfNode(_ItemNode* node) const;
    // Every node, depth first, each node before its subtree, roots in row order.
    QList<_ItemNode*> allNodes() const;
    // Removes and deletes all children of node, or all roots for nullptr,
    // announced as one row removal; nothing is emitted for an empty list.
    void removeChildren(_ItemNode* node);
    // Removes node's children (one removal under it), then node itself (one
    // removal under its parent) and deletes it. A node in no list only loses
    // its children.
    void removeNode(_ItemNode* node);
    // For callers that appended nodes straight to roots or children: tells
    // the views that rows were added at the ends of lists.
    void emitLayoutChanged();

    // Appends node (whose parent field names parentNode, or null for a root)
    // as the last row under parentNode, announced with row insertion signals.
    void appendRow(_ItemNode* parentNode, _ItemNode* node);
    // The same for several nodes at once, announced as one insertion.
    void appendRows(_ItemNode* parentNode, const QList<_ItemNode*>& nodes);

    // Top-level rows in row order; owned. Derived models and pages may append
    // to them (and to a node's children) directly inside a reset or followed
    // by emitLayoutChanged().
    QList<_ItemNode*> roots;

protected:
    // The node an index carries, or null.
    static _ItemNode* nodeOf(const QModelIndex& index) {
        return static_cast<_ItemNode*>(index.internalPointer());
    }
    // The node of an index of this model within the column range, else null:
    // the cell accessors of derived models start with it.
    _ItemNode* cellNode(const QModelIndex& index) const {
        if (!index.isValid() || index.model() != this || index.column() >= columnCount(QModelIndex()))
            return nullptr;
        return nodeOf(index);
    }
    // Current row of node among its siblings, -1 when it is in no list.
    int rowOfNode(const _ItemNode* node) const;
    // True when node and each of its ancestors sit in their lists, that is
    // views can know the node's rows; true for null (the root list).
    bool isLinked(const _ItemNode* node) const;
    // Deletes every root without signals; for use between begin/endResetModel.
    void deleteAllRoots();
    // As one model reset: copies records into shown (the model's own list of
    // them) and replaces the roots by one Node built from each, in order.
    template <class Node, class Record>
    void resetRoots(QList<Record>& shown, const QList<Record>& records) {
        beginResetModel();
        deleteAllRoots();
        shown = records;
        roots.reserve(shown.size());
        for (const Record& r : std::as_const(shown))
            roots.append(new Node(r));
        endResetModel();
    }

private:
    const QList<_ItemNode*>& siblingsOf(const _ItemNode* node) const;
    QList<_ItemNode*>& siblingsOf(const _ItemNode* node);
    QModelIndex columnZeroIndex(_ItemNode* node) const;
};
