/*
 * Declares the recording table model: each row node holds a copy of one _Recording, the Column
 * enum numbers the three columns, and the public recordings list is passed to resetRoots when the
 * rows are replaced.
 */
#pragma once
// The voice-recording list of an iOS device, in the order given. GUI thread only.
#include "core/Recording.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelRecording : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _RecordingItemNode : _ItemNode {
        // The node text is left empty because data() builds the Name cell from the path or the
        // date.
        explicit _RecordingItemNode(const _Recording& recording) : _ItemNode(0, {}, nullptr), recording(recording) {}
        _Recording recording;
    };

    enum Column { Name, Date, Duration, ColumnCount };

    explicit ItemModelRecording(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRecordings(const QList<_Recording>& list);

    QList<_Recording> recordings;
};
