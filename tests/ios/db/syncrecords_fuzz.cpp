// Property lists as the synchronisation service sends them: a record (the
// whole list, the value under "1", or each element of an array) through every
// record-to-entity operation, and each entity back to a record.
#include "ios/db/contacttosyncrecord.h"
#include "ios/db/syncrecordtocontact.h"

#include <cstddef>
#include <cstdint>

namespace {

void mapRecord(const CFType& record) {
    const QString id = QStringLiteral("1");
    CFType set = CFType::newDictionary();
    pim::_Contact contact(1, {}, {});
    contact.entities[pim::ENTITY_NAME] = {syncRecordToNamePart(record, id)};
    contactToSyncRecord(set, contact);
    const std::pair<int, pim::_Entity> parts[] = {
        {pim::ENTITY_PHONE, syncRecordToPhonePart(record, id)},
        {pim::ENTITY_EVENT, syncRecordToDatePart(record, id)},
        {pim::ENTITY_IM, syncRecordToImPart(record, id)},
        {pim::ENTITY_RELATION, syncRecordToRelatedNamePart(record, id)},
        {pim::ENTITY_ADDRESS, syncRecordToAddressPart(record, id)},
    };
    for (const auto& [kind, entity] : parts)
        contactPartToSyncRecord(set, id, kind, -1, entity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CFType root = CFType::fromPlistData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    mapRecord(root);
    if (root.isDictionary()) {
        mapRecord(root.value(QStringLiteral("1")));
    } else if (root.isArray()) {
        for (int i = 0; i < root.arrayCount(); ++i)
            mapRecord(root.at(i));
    }
    return 0;
}
