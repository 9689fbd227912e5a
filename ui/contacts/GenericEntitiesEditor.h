#pragma once
// Rows of a type and one text value: phones, e-mail addresses, relations,
// websites.
#include "EntitiesEditorBase.h"

class QLineEdit;

class GenericEntitiesEditor : public EntitiesEditorBase {
    Q_OBJECT
public:
    GenericEntitiesEditor(const QString& title, const QString& placeholder, const QMap<int, QString>& labels,
                          int defaultType, QWidget* parent);

    // One row for a loaded entity (its other keys are kept for entities()).
    void addRow(const pim::_Entity& entity);
    void addRow(qint64 id, const QString& srcId, int type, const QString& label, const QString& value);
    // One entity per row: typeKey and labelKey from the combo, valueKey the
    // trimmed text.
    QList<pim::_Entity> entities(const QString& typeKey, const QString& labelKey, const QString& valueKey) const;

protected slots:
    void add() override;

private:
    void addRow(const pim::_Entity& source, int type, const QString& label, const QString& value);
    QString placeholder;
    QMap<int, QString> labels;
    int defaultType;
};
