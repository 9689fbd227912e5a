#pragma once
// The music or ringtone list of a device. Filled by appending: the page clears
// it with removeChildren(nullptr), appends nodes and calls emitLayoutChanged().
// GUI thread only.
#include "core/MusicTrack.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelMusic : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _MusicItemNode : _ItemNode {
        explicit _MusicItemNode(const _MusicTrack& track) : _ItemNode(0, track.name, nullptr), track(track) {}
        _MusicTrack track;
    };

    enum Column { Name, Modified, Duration, Size, ColumnCount };

    // kind: the device-tree type of the page, 17 Music or 19 Ringtones.
    explicit ItemModelMusic(int kind, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends node as the last row (the model owns it) without a signal.
    void appendNode(_MusicItemNode* node);

    qint32 kind;
};
