/*
 * Implements a one-column Qt tree model over a forest of owned _ItemNode objects. A node's row is
 * its place in its parent's children list, or in roots when it has no parent. index() stores each
 * index it creates in the node as a row hint, and rowOfNode() checks that hint before searching
 * the list, so parent() and indexOfNode() stay right after removals. Insertions and removals are
 * announced to views only when the whole ancestor chain sits in its lists; a detached subtree is
 * edited without signals. Subtrees are deleted with a loop, not recursion.
 */
#include "AbsTreeItemModel.h"

#include <utility>

AbsTreeItemModel::_ItemNode::_ItemNode(int type, const QString& text, _ItemNode* parent)
    : type(type), text(text), parent(parent) {}

// Without recursion: device-supplied trees (bookmarks) may be deeper than
// the stack.
AbsTreeItemModel::_ItemNode::~_ItemNode() {
    // Taking the children out first leaves each node with an empty list when it is deleted, so the
    // nested destructor's loop finds nothing and no recursion builds up.
    QList<_ItemNode*> pending = std::exchange(children, {});
    while (!pending.isEmpty()) {
        _ItemNode* node = pending.takeLast();
        // The grandchildren move onto the work list before their parent is freed, so none is lost
        // or freed twice.
        pending.append(std::exchange(node->children, {}));
        delete node;
    }
}

int AbsTreeItemModel::_ItemNode::countChildren(int wanted) const {
    int n = 0;
    for (const _ItemNode* c : children)
        n += c->type == wanted;
    return n;
}

AbsTreeItemModel::AbsTreeItemModel(QObject* parent) : QAbstractItemModel(parent) {}

AbsTreeItemModel::~AbsTreeItemModel() {
    deleteAllRoots();
}

const QList<AbsTreeItemModel::_ItemNode*>& AbsTreeItemModel::siblingsOf(const _ItemNode* node) const {
    // A null parent means the node belongs to the model's roots list.
    return node->parent ? node->parent->children : roots;
}

QList<AbsTreeItemModel::_ItemNode*>& AbsTreeItemModel::siblingsOf(const _ItemNode* node) {
    return node->parent ? node->parent->children : roots;
}

int AbsTreeItemModel::rowOfNode(const _ItemNode* node) const {
    if (!node)
        return -1;
    const QList<_ItemNode*>& list = siblingsOf(node);
    // The cached row is right unless a sibling before it was removed since.
    const int hint = node->cachedIndex.row();
    // Example: a node cached at row 3 whose sibling at row 1 was removed now sits at row 2;
    // list[3] is another node, so the search below runs and returns 2.
    if (hint >= 0 && hint < list.size() && list[hint] == node)
        return hint;
    // indexOf gives -1 when the node is absent, which every caller reads as "in no list".
    return int(list.indexOf(const_cast<_ItemNode*>(node)));
}

bool AbsTreeItemModel::isLinked(const _ItemNode* node) const {
    // Walks up to the top, so a root counts as linked only while it is in roots.
    for (const _ItemNode* n = node; n; n = n->parent)
        if (rowOfNode(n) < 0)
            return false;
    return true;
}

QModelIndex AbsTreeItemModel::columnZeroIndex(_ItemNode* node) const {
    const int row = rowOfNode(node);
    // Always column 0, whatever column the node was last indexed at, because children hang under
    // column 0.
    return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

QModelIndex AbsTreeItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    // An invalid parent carries a null pointer and selects the roots; hasIndex has already checked
    // row against rowCount.
    _ItemNode* p = nodeOf(parent);
    _ItemNode* node = p ? p->children[row] : roots[row];
    // Written through the node pointer even in this const method; this is the hint rowOfNode
    // reads.
    node->cachedIndex = createIndex(row, column, node);
    return node->cachedIndex;
}

QModelIndex AbsTreeItemModel::parent(const QModelIndex& child) const {
    if (child.model() != this)  // another model's pointer is no node of ours
        return {};
    const _ItemNode* node = nodeOf(child);
    // A root's parent is the invalid index.
    if (!node || !node->parent)
        return {};
    return columnZeroIndex(node->parent);
}

int AbsTreeItemModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(roots.size());
    // Cells beyond column 0 have no children, and an index of another model carries no node of
    // ours.
    if (parent.column() > 0 || parent.model() != this)
        return 0;
    const _ItemNode* p = nodeOf(parent);
    return p ? int(p->children.size()) : int(roots.size());
}

int AbsTreeItemModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant AbsTreeItemModel::headerData(int, Qt::Orientation, int) const {
    return {};
}

QModelIndex AbsTreeItemModel::indexOfNode(_ItemNode* node) const {
    const int row = rowOfNode(node);
    if (row < 0)
        return {};
    // A default-constructed cachedIndex has column -1 and no model, so it falls back to column 0.
    const int column = node->cachedIndex.model() == this && node->cachedIndex.column() >= 0 ? node->cachedIndex.column() : 0;
    return createIndex(row, column, node);
}

QList<AbsTreeItemModel::_ItemNode*> AbsTreeItemModel::allNodes() const {
    QList<_ItemNode*> out;
    // Both lists are pushed reversed so that takeLast pops them in row order. Example: roots A, B
    // with A's child C give stack [B, A], then A out and [B, C], then C, then B: output A, C, B.
    QList<_ItemNode*> stack(roots.crbegin(), roots.crend());
    while (!stack.isEmpty()) {
        _ItemNode* n = stack.takeLast();
        out.append(n);
        for (auto it = n->children.crbegin(); it != n->children.crend(); ++it)
            stack.append(*it);
    }
    return out;
}

void AbsTreeItemModel::removeChildren(_ItemNode* node) {
    QList<_ItemNode*>& list = node ? node->children : roots;
    if (list.isEmpty())
        return;
    // Below a node that is not linked into the model no view knows a row.
    if (node && !isLinked(node)) {
        qDeleteAll(std::exchange(list, {}));
        return;
    }
    // One removal covers every row: four children give rows 0 to 3.
    beginRemoveRows(node ? columnZeroIndex(node) : QModelIndex(), 0, int(list.size()) - 1);
    // The list is emptied between begin and end, so views read the new count of 0 at
    // endRemoveRows.
    const QList<_ItemNode*> doomed = std::exchange(list, {});
    qDeleteAll(doomed);
    endRemoveRows();
}

void AbsTreeItemModel::removeNode(_ItemNode* node) {
    if (!node)
        return;
    // The children go first, as their own announced removal, so the removal below covers only the
    // node's single row.
    removeChildren(node);
    const int row = rowOfNode(node);
    if (row < 0)
        return;
    // isLinked(nullptr) is true, so removing a root is always announced.
    if (!isLinked(node->parent)) {  // a detached subtree: no view knows it
        siblingsOf(node).removeAt(row);
        delete node;
        return;
    }
    const QModelIndex parentIndex = node->parent ? columnZeroIndex(node->parent) : QModelIndex();
    beginRemoveRows(parentIndex, row, row);
    siblingsOf(node).removeAt(row);
    delete node;
    endRemoveRows();
}

void AbsTreeItemModel::emitLayoutChanged() {
    // Rows were only added after the existing ones, so every persistent
    // index stays where it was.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void AbsTreeItemModel::appendRow(_ItemNode* parentNode, _ItemNode* node) {
    appendRows(parentNode, {node});
}

void AbsTreeItemModel::appendRows(_ItemNode* parentNode, const QList<_ItemNode*>& nodes) {
    if (nodes.isEmpty())
        return;
    QList<_ItemNode*>& list = parentNode ? parentNode->children : roots;
    for (_ItemNode* n : nodes)
        n->parent = parentNode;
    if (!isLinked(parentNode)) {  // a detached subtree: no view knows it
        list.append(nodes);
        return;
    }
    const QModelIndex parentIndex = parentNode ? columnZeroIndex(parentNode) : QModelIndex();
    // The new rows start at the current size: three children plus two new nodes give rows 3 to 4.
    const int first = int(list.size());
    beginInsertRows(parentIndex, first, first + int(nodes.size()) - 1);
    list.append(nodes);
    endInsertRows();
}

void AbsTreeItemModel::deleteAllRoots() {
    // No signals here; callers wrap it in a model reset, and the destructor calls it too.
    const QList<_ItemNode*> doomed = std::exchange(roots, {});
    qDeleteAll(doomed);
}
