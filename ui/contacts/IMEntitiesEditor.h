#pragma once
// Rows of a type, a protocol and an address: instant-messaging accounts.
#include "EntitiesEditorBase.h"

class IMEntitiesEditor : public EntitiesEditorBase {
    Q_OBJECT
public:
    IMEntitiesEditor(const QString& title, int defaultType, int defaultProtocol, QWidget* parent);

    void addRow(const pim::_Entity& entity);
    // data2/data3 from the type, data5/data6 from the protocol, data1 the
    // trimmed address; the loaded entity's other keys kept.
    QList<pim::_Entity> entities() const;

protected slots:
    void add() override;

private:
    int defaultType;
    int defaultProtocol;
};
