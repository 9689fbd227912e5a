#pragma once
// The backup chooser's list: one flat row per iTunes-format backup, newest
// "Date" first; a backup with a date equal to listed ones goes below them.
// Columns: name, backup date, folder path. GUI thread only.
#include "gui/AbsTreeItemModel.h"

#include <QSharedPointer>

class BackupManifest;

class ItemModelLoadBk : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _BKItemNode : _ItemNode {
        _BKItemNode(const QSharedPointer<BackupManifest>& backup);
        QSharedPointer<BackupManifest> backup;
    };

    explicit ItemModelLoadBk(QObject* parent = nullptr);

    // backup has its "Manifest.plist" read. Inserts its row at its place by
    // date and returns the node (owned by the model).
    _BKItemNode* addBackup(const QSharedPointer<BackupManifest>& backup);
    // The backup of a row, or null.
    QSharedPointer<BackupManifest> backupAt(const QModelIndex& index) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
