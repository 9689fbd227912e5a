#pragma once
// The notes list: one row per note, last modified first. GUI thread only.
#include "core/Note.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelNotes : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _NotesItemNode : _ItemNode {
        explicit _NotesItemNode(const _Note& note) : _ItemNode(0, {}, nullptr), note(note) {}
        _Note note;
    };

    enum Column { Modified, Title, Summary, ColumnCount };

    explicit ItemModelNotes(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Sorts list in place by modification time, newest first, and shows it.
    void setNotes(QList<_Note>& list);

    QList<_Note> notes;
};
