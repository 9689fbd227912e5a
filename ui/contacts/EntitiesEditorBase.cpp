/*
 * The heading occupies grid row 0, and each new row takes fresh grid rows below it through
 * takeGridRows. rows holds one heap _Row per visible row; the row's widgets list is what remove
 * takes out of the grid. Subclasses fill a _Row with appendRow and read it back through baseEntity
 * and readCombo.
 */
#include "EntitiesEditorBase.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

EntitiesEditorBase::EntitiesEditorBase(const QString& title, int lastColumn, QWidget* parent) : QWidget(parent) {
    grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(title, this), 0, 0);
    auto* addButton = new QToolButton(this);
    addButton->setIcon(QIcon(QStringLiteral(":res/add.png")));
    addButton->setIconSize(QSize(16, 16));
    grid->addWidget(addButton, 0, lastColumn);
    connect(addButton, &QToolButton::pressed, this, &EntitiesEditorBase::add);
}

EntitiesEditorBase::~EntitiesEditorBase() {
    // Only the _Row records are freed here; their widgets have this editor as their Qt parent.
    qDeleteAll(rows);
}

QComboBox* EntitiesEditorBase::makeCombo(const QMap<int, QString>& labels, int code, const QString& label,
                                         int width) {
    auto* combo = new QComboBox(this);
    combo->setEditable(true);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    combo->setFixedSize(width, combo->sizeHint().height());
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        combo->addItem(it.value(), it.key());
    // Example with labels {1:"Home", 2:"Mobile"}: code 2 with no label selects "Mobile". Label
    // "Boat" looks for code 0, finds none, falls back to index 0 and then shows "Boat" as the edit
    // text.
    const int wanted = label.isEmpty() ? code : 0;
    const int index = combo->findData(wanted);
    combo->setCurrentIndex(index >= 0 ? index : 0);
    if (!label.isEmpty())
        combo->setEditText(label);
    return combo;
}

void EntitiesEditorBase::readCombo(const QComboBox* combo, int& code, QString& label) {
    const QString text = combo->currentText().trimmed();
    // Example: the edit text " Mobile " trims to "Mobile", matches an item and gives code 2 with
    // an empty label.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) {
            code = combo->itemData(i).toInt();
            label.clear();
            return;
        }
    code = 0;
    label = text;
}

QToolButton* EntitiesEditorBase::makeRemoveButton() {
    auto* button = new QToolButton(this);
    button->setIcon(QIcon(QStringLiteral(":res/remove.png")));
    button->setIconSize(QSize(16, 16));
    connect(button, &QToolButton::pressed, this, &EntitiesEditorBase::remove);
    return button;
}

int EntitiesEditorBase::takeGridRows(int n) {
    const int first = nextRow_;
    // The counter only grows, so grid rows freed by remove are never reused and a new row always
    // lands below every earlier one.
    nextRow_ += n;
    return first;
}

EntitiesEditorBase::_Row* EntitiesEditorBase::appendRow(const pim::_Entity& source) {
    auto* row = new _Row;
    row->id = source.id;
    row->srcId = source.srcId;
    row->source = source;
    rows.append(row);
    return row;
}

pim::_Entity EntitiesEditorBase::baseEntity(const _Row* row) {
    pim::_Entity e = row->source;
    e.id = row->id;
    e.srcId = row->srcId;
    return e;
}

void EntitiesEditorBase::remove() {
    QObject* button = sender();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i]->removeButton != button)
            continue;
        for (QWidget* w : rows[i]->widgets) {
            grid->removeWidget(w);
            // deleteLater is used because the remove button itself is among these widgets and is
            // still delivering its pressed signal.
            w->deleteLater();
        }
        delete rows.takeAt(i);
        return;
    }
}
