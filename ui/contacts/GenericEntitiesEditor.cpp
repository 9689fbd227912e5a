/*
 * Each row is an editable type combo, a line edit and a remove button in grid columns 0 to 2, with
 * the add button in column 2 of the heading. addRow reads a loaded entity from data2, data3 and
 * data1. entities writes the row back onto a copy of that entity, under the keys the caller names.
 */
#include "GenericEntitiesEditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

GenericEntitiesEditor::GenericEntitiesEditor(const QString& title, const QString& placeholder,
                                             const QMap<int, QString>& labels, int defaultType, QWidget* parent)
    : EntitiesEditorBase(title, 2, parent), placeholder(placeholder), labels(labels), defaultType(defaultType) {}

void GenericEntitiesEditor::addRow(const pim::_Entity& entity) {
    // Loading uses fixed keys, so a caller must pass data2, data3 and data1 to entities for a
    // round trip to keep the same keys.
    addRow(entity, pim::typeCode(entity.data.value(QStringLiteral("data2"))), entity.text(QStringLiteral("data3")),
           entity.text(QStringLiteral("data1")));
}

void GenericEntitiesEditor::addRow(qint64 id, const QString& srcId, int type, const QString& label,
                                   const QString& value) {
    addRow(pim::_Entity(id, srcId), type, label, value);
}

void GenericEntitiesEditor::addRow(const pim::_Entity& source, int type, const QString& label, const QString& value) {
    const int r = takeGridRows(1);
    _Row* row = appendRow(source);
    QComboBox* combo = makeCombo(labels, type, label, 100);
    auto* edit = new QLineEdit(this);
    edit->setPlaceholderText(placeholder);
    edit->setText(value);
    row->removeButton = makeRemoveButton();
    grid->addWidget(combo, r, 0);
    grid->addWidget(edit, r, 1);
    grid->addWidget(row->removeButton, r, 2);
    row->widgets = {combo, edit, row->removeButton};
}

QList<pim::_Entity> GenericEntitiesEditor::entities(const QString& typeKey, const QString& labelKey,
                                                    const QString& valueKey) const {
    QList<pim::_Entity> list;
    for (const _Row* row : rows) {
        pim::_Entity e = baseEntity(row);
        int code = 0;
        QString label;
        // widgets[0] is the combo and widgets[1] the line edit, following the order addRow gives
        // them.
        readCombo(static_cast<QComboBox*>(row->widgets[0]), code, label);
        // The code is stored as an int; sameValues compares it as text, so it still equals a
        // stored value with the same decimal text.
        e.data[typeKey] = code;
        e.data[labelKey] = label;
        e.data[valueKey] = static_cast<QLineEdit*>(row->widgets[1])->text().trimmed();
        list.append(e);
    }
    return list;
}

void GenericEntitiesEditor::add() {
    // Passing id 0 makes the new row one that getChanges reports as added.
    addRow(0, QString(), defaultType, QString(), QString());
}
