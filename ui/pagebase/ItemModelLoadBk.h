#pragma once
// The backup chooser's list: one flat row per iTunes-format backup, newest
// "Date" first; among backups of one date, by rank, and one of the same
// rank (such as one added by hand) below those listed. Rows may arrive in
// any order: the list comes out the same. Columns: name, backup date, folder
// path. GUI thread only.
#include "gui/AbsTreeItemModel.h"

#include <QSharedPointer>

#include <limits>

class BackupManifest;

class ItemModelLoadBk : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _BKItemNode : _ItemNode {
        _BKItemNode(const QSharedPointer<BackupManifest>& backup, int rank);
        QSharedPointer<BackupManifest> backup;
        int rank;
    };
    static constexpr int kLastRank = std::numeric_limits<int>::max();

    explicit ItemModelLoadBk(QObject* parent = nullptr);

    // backup has its "Manifest.plist" read. Inserts its row at its place by
    // date and rank and returns the node (owned by the model).
    _BKItemNode* addBackup(const QSharedPointer<BackupManifest>& backup, int rank = kLastRank);
    // The backup of a row, or null.
    QSharedPointer<BackupManifest> backupAt(const QModelIndex& index) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
