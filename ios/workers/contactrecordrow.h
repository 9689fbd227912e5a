#pragma once
// Which contact rows the device keeps inside the Contact record itself
// (name, photo, nickname, note, organization, birthday) rather than as part
// records: a change to one of them means sending the Contact record again.
#include "core/Contact.h"

inline bool isContactRecordRow(int kind, const pim::_Entity& row) {
    switch (kind) {
    case pim::ENTITY_NAME:
    case pim::ENTITY_PHOTO:
    case pim::ENTITY_NICKNAME:
    case pim::ENTITY_NOTE:
    case pim::ENTITY_ORGANIZATION:
        return true;
    case pim::ENTITY_EVENT:
        return pim::typeCode(row.data.value(QStringLiteral("data2"))) == 3;
    default:
        return false;
    }
}
