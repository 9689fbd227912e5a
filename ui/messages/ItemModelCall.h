#pragma once
// The call history list: one row per call, newest first. GUI thread only.
#include "core/CallRecord.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelCall : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _CallItemNode : _ItemNode {
        explicit _CallItemNode(const _CallRecord& call) : _ItemNode(0, {}, nullptr), call(call) {}
        _CallRecord call;
    };

    enum Column { Flag, Number, Contact, Date, Duration, ColumnCount };

    explicit ItemModelCall(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Sorts list in place by date, newest first, and shows it; calls shares it.
    void setCalls(QList<_CallRecord>& list);

    QList<_CallRecord> calls;
};
