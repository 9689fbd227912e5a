#pragma once
// What the four entity row editors share: a heading with the title and an
// add button, rows of widgets below it, a remove button per row, and the
// editable type combo read back as a table code or a custom label. Each row
// keeps a copy of the entity it was made from, so that keys the editor does
// not show survive an edit. GUI thread only.
#include "core/Contact.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QToolButton;

class EntitiesEditorBase : public QWidget {
    Q_OBJECT
public:
    struct _Row {
        qint64 id = 0;
        QString srcId;
        pim::_Entity source;  // the entity the row was made from (keys kept)
        QList<QWidget*> widgets;
        QToolButton* removeButton = nullptr;
    };

    ~EntitiesEditorBase() override;
    int rowCount() const { return int(rows.size()); }

    // The combo's code and custom label: an edit text equal to a table label
    // (after trimming, case-sensitive) gives that code and "", anything else
    // code 0 and the trimmed text as label.
    static void readCombo(const QComboBox* combo, int& code, QString& label);

protected slots:
    virtual void add() = 0;
    void remove();

protected:
    EntitiesEditorBase(const QString& title, int lastColumn, QWidget* parent);
    // An editable combo of fixed width filled from labels; code selected
    // (a non-empty label makes it 0 and becomes the edit text).
    QComboBox* makeCombo(const QMap<int, QString>& labels, int code, const QString& label, int width);
    QToolButton* makeRemoveButton();
    // The first of n grid rows below every row present, taken for a new row.
    int takeGridRows(int n);
    _Row* appendRow(const pim::_Entity& source);
    // A new entity for the row: a copy of its source with the row's ids.
    static pim::_Entity baseEntity(const _Row* row);

    QGridLayout* grid = nullptr;
    QList<_Row*> rows;

private:
    int nextRow_ = 1;
};
