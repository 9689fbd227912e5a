#pragma once
// Rows of a type and five address fields: postal addresses. The loaded
// entity's other keys (such as the country code data11) are kept.
#include "EntitiesEditorBase.h"

class AddrEntitiesEditor : public EntitiesEditorBase {
    Q_OBJECT
public:
    AddrEntitiesEditor(const QString& title, int defaultType, QWidget* parent);

    void addRow(pim::_Entity entity);
    // data2/data3, data10 country, data8 state, data7 city, data4 street,
    // data9 postcode (each trimmed), then data1 = pim::formatAddress.
    QList<pim::_Entity> entities() const;

protected slots:
    void add() override;

private:
    int defaultType;
};
