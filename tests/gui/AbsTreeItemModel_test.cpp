// The tree base: structure, cached indexes that go stale, removals with the
// signals views expect, and the model tester through add/remove sequences.
#include "gui/AbsTreeItemModel.h"

#include "TestHelpers.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

// A minimal concrete model: three columns, display text taken from the node, and add, which
// creates a type-0 node and appends it through appendRow.
class TextTreeModel : public AbsTreeItemModel {
public:
    // Three columns let the tests check column bounds and indexes made at a column other than 0.
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        const Node* n = nodeOf(index);
        // Only DisplayRole carries the node text; other roles, or an index with no node, give an
        // empty QVariant.
        return n && role == Qt::DisplayRole ? QVariant(n->text) : QVariant();
    }
    Node* add(Node* parent, const char* text) {
        // The first Node argument is the type that countChildren filters on.
        auto* n = new Node(0, QString::fromLatin1(text), parent);
        appendRow(parent, n);
        return n;
    }
};

QStringList texts(const QList<Node*>& nodes) {
    QStringList out;
    for (const Node* n : nodes)
        out << n->text;
    return out;
}

// The fixture builds A (A1 (A1a), A2) and B, with both A and B at the root.
class TreeModel : public ::testing::Test {
protected:
    void SetUp() override {
        a = model.add(nullptr, "A");
        a1 = model.add(a, "A1");
        a1a = model.add(a1, "A1a");
        a2 = model.add(a, "A2");
        b = model.add(nullptr, "B");
    }
    TextTreeModel model;
    // Declared after model, the tester is built after it and destroyed before it. Fatal mode
    // aborts on any model inconsistency during a test's changes.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    Node *a, *a1, *a1a, *a2, *b;
};

// An empty model has no rows or nodes. Removing root children emits nothing, and index(0, 0) is
// invalid.
TEST(TreeModelEmpty, HasNoRowsAndRemovesNothing) {
    TextTreeModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.allNodes().isEmpty());
    model.removeChildren(nullptr);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
}

// Each node comes before its children, and the children come before the next sibling.
TEST_F(TreeModel, AllNodesIsDepthFirstPreOrder) {
    EXPECT_EQ(texts(model.allNodes()), QStringList({"A", "A1", "A1a", "A2", "B"}));
}

TEST_F(TreeModel, IndexAndParent) {
    // Row 5 and column 3 are both past the model's bounds.
    EXPECT_FALSE(model.index(5, 0).isValid());
    EXPECT_FALSE(model.index(0, 3).isValid());
    const QModelIndex ia = model.index(0, 0);
    EXPECT_FALSE(model.parent(ia).isValid());
    const QModelIndex ia2 = model.index(1, 2, ia);
    EXPECT_EQ(ia2.internalPointer(), a2);
    EXPECT_EQ(model.parent(ia2), ia);
    EXPECT_EQ(model.rowCount(model.index(0, 1)), 0);  // children hang under column 0
    // An index of another model (a proxy's, say) is no node of this one.
    QStringListModel other({QStringLiteral("X")});
    // An index from another model must never be read as a node of this one, neither for counting
    // rows nor as a parent.
    const QModelIndex foreign = other.index(0, 0);
    EXPECT_EQ(model.rowCount(foreign), 0);
    EXPECT_FALSE(model.index(0, 0, foreign).isValid());
    EXPECT_FALSE(model.parent(foreign).isValid());
}

// As the two checks show, indexOfNode returns the node's current row and the column of the last
// index made for it: column 0 for B and column 2 for A2.
TEST_F(TreeModel, IndexOfNodeUsesCurrentRowAndLastColumn) {
    const QModelIndex col0 = model.index(1, 0);
    EXPECT_EQ(model.indexOfNode(b), col0);
    const QModelIndex col2 = model.index(1, 2, model.index(0, 0));
    EXPECT_EQ(model.indexOfNode(a2), col2);
    // A node that was never linked into the model has no index.
    Node stray(0, QStringLiteral("stray"), nullptr);
    EXPECT_FALSE(model.indexOfNode(&stray).isValid());
}

// A2's row is cached as 1 here. After A1 is removed it must come back as 0, or A2's children would
// report a parent row that no longer exists.
TEST_F(TreeModel, RemovingASiblingLeavesNoStaleRow) {
    const QModelIndex ia = model.index(0, 0);
    ASSERT_EQ(model.index(1, 0, ia).internalPointer(), a2);  // caches row 1 for A2
    model.removeNode(a1);
    EXPECT_EQ(model.indexOfNode(a2).row(), 0);
    // Then the second sibling's children: their parent index must be A2's new row.
    Node* a2x = model.add(a2, "A2x");
    model.add(a2, "A2y");
    EXPECT_EQ(model.parent(model.indexOfNode(a2x)).row(), 0);
    // Removing both of A2's children is announced as one range under A2, now at row 0.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    model.removeChildren(a2);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(removed[0][0].value<QModelIndex>().internalPointer(), a2);
    EXPECT_EQ(texts(model.allNodes()), QStringList({"A", "A2", "B"}));
}

// Removing A announces its two direct children (rows 0 to 1 under A) first, then A itself at root
// row 0. A1a is not announced separately.
TEST_F(TreeModel, RemoveNodeAnnouncesChildrenThenItself) {
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.removeNode(a);
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed[0][0].value<QModelIndex>().internalPointer(), a);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 1);
    EXPECT_FALSE(removed[1][0].value<QModelIndex>().isValid());
    EXPECT_EQ(removed[1][1].toInt(), 0);
    EXPECT_EQ(removed[1][2].toInt(), 0);
    EXPECT_EQ(texts(model.allNodes()), QStringList({"B"}));
}

// A leaf has no rows to remove, so no signal is emitted.
TEST_F(TreeModel, RemoveChildrenOfALeafEmitsNothing) {
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.removeChildren(b);
    EXPECT_EQ(removed.count(), 0);
}

// Removing an unlinked node emits nothing and only clears its children. The roots are unchanged,
// and the node stays the caller's to delete.
TEST_F(TreeModel, DetachedNodeOnlyLosesItsChildren) {
    auto* stray = new Node(0, QStringLiteral("stray"), nullptr);
    stray->children << new Node(0, QStringLiteral("child"), stray);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.removeNode(stray);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(stray->children.isEmpty());
    EXPECT_EQ(model.rowCount(), 2);
    delete stray;
}

TEST_F(TreeModel, NodesBelowADetachedNodeChangeWithoutSignals) {
    // A subtree built before it is linked in: no view knows its rows, so
    // removing or adding below it must not be announced as top-level rows.
    auto* stray = new Node(0, QStringLiteral("stray"), nullptr);
    auto* child = new Node(0, QStringLiteral("child"), stray);
    stray->children << child;
    child->children << new Node(0, QStringLiteral("grandchild"), child);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    // Adding under a node whose chain never reaches the roots must not emit an insert signal.
    model.add(child, "late");
    model.removeChildren(child);
    model.removeNode(child);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_TRUE(stray->children.isEmpty());
    EXPECT_EQ(texts(model.allNodes()), QStringList({"A", "A1", "A1a", "A2", "B"}));
    delete stray;
}

// Nodes appended straight to roots or children bypass the row signals, so emitLayoutChanged must
// follow before views or indexOfNode rely on them. removeChildren(nullptr) then clears every root.
TEST_F(TreeModel, DirectAppendsThenLayoutChanged) {
    auto* c = new Node(1, QStringLiteral("C"), nullptr);
    model.roots.append(c);
    c->children.append(new Node(1, QStringLiteral("C1"), c));
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.emitLayoutChanged();
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(model.rowCount(model.indexOfNode(c)), 1);
    model.removeChildren(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

// Counts only direct children of the given type: A has A1 and A2, and A1a is not counted.
TEST_F(TreeModel, CountChildrenByType) {
    EXPECT_EQ(a->countChildren(0), 2);
    EXPECT_EQ(a->countChildren(3), 0);
    EXPECT_EQ(b->countChildren(0), 0);
}

}  // namespace
