/*
 * Deleting a node frees its whole subtree: clearChildren deletes each child, whose destructor
 * recurses.
 */
#include "BackupTreeNode.h"

BackupTreeNode::BackupTreeNode(BackupTreeNode* parent_, const MbdbRecord& record_, const QString& name_)
    : name(name_), record(record_), parent(parent_) {}

BackupTreeNode::~BackupTreeNode() {
    clearChildren();
}

void BackupTreeNode::clearChildren() {
    qDeleteAll(children);
    children.clear();
}
