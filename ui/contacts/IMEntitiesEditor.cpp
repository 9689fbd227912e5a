/*
 * Each row holds a type combo, a protocol combo, an address line edit and a remove button in
 * columns 0 to 3, with the add button above the remove buttons. A row is built from an entity and
 * read back onto a copy of it. The type uses data2/data3, the protocol data5/data6 and the address
 * data1.
 */
#include "IMEntitiesEditor.h"

#include "core/ContactLabels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

IMEntitiesEditor::IMEntitiesEditor(const QString& title, int defaultType, int defaultProtocol, QWidget* parent)
    : EntitiesEditorBase(title, 3, parent), defaultType(defaultType), defaultProtocol(defaultProtocol) {}

void IMEntitiesEditor::addRow(const pim::_Entity& entity) {
    const int r = takeGridRows(1);
    _Row* row = appendRow(entity);
    QComboBox* type = makeCombo(pim::imTypeLabels(), pim::typeCode(entity.data.value(QStringLiteral("data2"))),
                                entity.text(QStringLiteral("data3")), 60);
    QComboBox* protocol =
        makeCombo(pim::imProtocolLabels(), pim::typeCode(entity.data.value(QStringLiteral("data5"))),
                  entity.text(QStringLiteral("data6")), 100);
    auto* address = new QLineEdit(this);
    address->setText(entity.text(QStringLiteral("data1")));
    row->removeButton = makeRemoveButton();
    grid->addWidget(type, r, 0);
    grid->addWidget(protocol, r, 1);
    grid->addWidget(address, r, 2);
    grid->addWidget(row->removeButton, r, 3);
    row->widgets = {type, protocol, address, row->removeButton};
}

QList<pim::_Entity> IMEntitiesEditor::entities() const {
    QList<pim::_Entity> list;
    for (const _Row* row : rows) {
        pim::_Entity e = baseEntity(row);
        int code = 0;
        QString label;
        readCombo(static_cast<QComboBox*>(row->widgets[0]), code, label);
        e.data[QStringLiteral("data2")] = code;
        e.data[QStringLiteral("data3")] = label;
        // code and label are reused here, but readCombo sets both on every call, so nothing from
        // the type combo carries into the protocol.
        readCombo(static_cast<QComboBox*>(row->widgets[1]), code, label);
        e.data[QStringLiteral("data5")] = code;
        e.data[QStringLiteral("data6")] = label;
        e.data[QStringLiteral("data1")] = static_cast<QLineEdit*>(row->widgets[2])->text().trimmed();
        list.append(e);
    }
    return list;
}

void IMEntitiesEditor::add() {
    // The defaults are written into the entity so that addRow selects them through the same
    // typeCode path that loaded rows use.
    pim::_Entity e;
    e.data[QStringLiteral("data2")] = defaultType;
    e.data[QStringLiteral("data5")] = defaultProtocol;
    addRow(e);
}
