/*
 * Edits postal addresses as rows, each with one type combo and five text fields. addRow lays each
 * row over four grid rows and records its widgets in a fixed order that entities() reads back by
 * index, so the two must change together. add starts an empty row of the default type.
 */
#include "AddrEntitiesEditor.h"

#include "core/ContactLabels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

AddrEntitiesEditor::AddrEntitiesEditor(const QString& title, int defaultType, QWidget* parent)
    : EntitiesEditorBase(title, 3, parent), defaultType(defaultType) {}

void AddrEntitiesEditor::addRow(pim::_Entity entity) {
    // Each address takes four grid rows: type, country and remove button on the first; state and
    // city on the second; street on the third; postcode on the fourth.
    const int r = takeGridRows(4);
    _Row* row = appendRow(entity);
    QComboBox* type = makeCombo(pim::addressTypeLabels(), pim::typeCode(entity.data.value(QStringLiteral("data2"))),
                                entity.text(QStringLiteral("data3")), 60);
    // Makes a line edit with a placeholder, filled from the entity's value for key.
    auto line = [&](const QString& placeholder, const char* key) {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(placeholder);
        edit->setText(entity.text(QString::fromLatin1(key)));
        return edit;
    };
    QLineEdit* country = line(tr("Country"), "data10");
    QLineEdit* state = line(tr("State"), "data8");
    state->setFixedWidth(60);
    state->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QLineEdit* city = line(tr("City"), "data7");
    auto* street = new QTextEdit(this);
    street->setAcceptRichText(false);
    street->setMaximumHeight(60);
    street->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    street->setPlainText(entity.text(QStringLiteral("data4")));
    QLineEdit* postcode = line(tr("Postcode"), "data9");
    row->removeButton = makeRemoveButton();
    row->removeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(type, r, 0);
    grid->addWidget(country, r, 1, 1, 2);
    grid->addWidget(row->removeButton, r, 3);
    grid->addWidget(state, r + 1, 1);
    grid->addWidget(city, r + 1, 2);
    grid->addWidget(street, r + 2, 1, 1, 2);
    grid->addWidget(postcode, r + 3, 1, 1, 2);
    // entities() casts back by this index order (type, country, state, city, street, postcode),
    // with the remove button last.
    row->widgets = {type, country, state, city, street, postcode, row->removeButton};
}

QList<pim::_Entity> AddrEntitiesEditor::entities() const {
    QList<pim::_Entity> list;
    for (const _Row* row : rows) {
        pim::_Entity e = baseEntity(row);
        int code = 0;
        QString label;
        readCombo(static_cast<QComboBox*>(row->widgets[0]), code, label);
        e.data[QStringLiteral("data2")] = code;
        e.data[QStringLiteral("data3")] = label;
        e.data[QStringLiteral("data10")] = static_cast<QLineEdit*>(row->widgets[1])->text().trimmed();
        e.data[QStringLiteral("data8")] = static_cast<QLineEdit*>(row->widgets[2])->text().trimmed();
        e.data[QStringLiteral("data7")] = static_cast<QLineEdit*>(row->widgets[3])->text().trimmed();
        e.data[QStringLiteral("data4")] = static_cast<QTextEdit*>(row->widgets[4])->toPlainText().trimmed();
        e.data[QStringLiteral("data9")] = static_cast<QLineEdit*>(row->widgets[5])->text().trimmed();
        // Computed last, so the formatted address reflects the trimmed values just stored.
        e.data[QStringLiteral("data1")] = pim::formatAddress(e);
        list.append(e);
    }
    return list;
}

void AddrEntitiesEditor::add() {
    pim::_Entity e;
    // Only the type is set; every text field of the new row starts empty.
    e.data[QStringLiteral("data2")] = defaultType;
    addRow(e);
}
