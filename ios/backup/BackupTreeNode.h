#pragma once
// One node of a backup's file tree. A node owns its children; the tree is
// owned by its BackupManifest and every node pointer handed out lives as
// long as that manifest's loaded tree.
#include "mbdb.h"

#include <QList>
#include <QString>

class BackupTreeNode {
public:
    // Does not add itself to parent's children: the builder does.
    BackupTreeNode(BackupTreeNode* parent, const MbdbRecord& record, const QString& name);
    ~BackupTreeNode();
    BackupTreeNode(const BackupTreeNode&) = delete;
    BackupTreeNode& operator=(const BackupTreeNode&) = delete;

    // Deletes every child.
    void clearChildren();

    QString name;         // last component of the tree path; "" for the root
    MbdbRecord record;    // default for the root and "Applications"
    BackupTreeNode* parent;
    QList<BackupTreeNode*> children;  // owned, in the order placed
};
