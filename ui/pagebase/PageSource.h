#pragma once
// What a page of the bookmarks, calendar or notes kind needs of the node that
// owns it: which kind of source it is, the folder of its database file and
// the name a backup of it proposes.
#include "gui/AbsTreeItemModel.h"

#include <QDir>
#include <QString>

class AndroidDevice;
class IOSDevice;

class PageSource {
public:
    enum class Kind { Android, IOS, LocalDb, Other };

    explicit PageSource(AbsTreeItemModel::_ItemNode* node) : node_(node) {}

    AbsTreeItemModel::_ItemNode* node() const { return node_; }
    Kind kind() const;
    // Null unless the node is of that kind.
    AndroidDevice* android() const;
    IOSDevice* ios() const;
    // A phone or iPhone that is connected now (a stored one is not).
    bool connected() const;
    // Where the kind's file lies: the stored device's folder, the connected
    // device's cache folder or the local database's folder; empty for any
    // other node.
    QString filePath(const QString& fileName) const;
    // The local database name LocalDbSelForm proposes for a backup.
    QString backupName() const;

private:
    AbsTreeItemModel::_ItemNode* node_;
};
