/*
 * Turns single sync-service contact records into contact-model entities, the reverse of the
 * mapping in contacttosyncrecord.cpp. Each converter copies its text keys through part, then adds
 * derived fields: the full name, the formatted address or the date text. Type and service words go
 * through setCode, which writes a code only on an exact word match, so unknown words leave the
 * code out.
 */
#include "syncrecordtocontact.h"

#include "syncrecords.h"

#include <QTimeZone>

#include <initializer_list>
#include <utility>

namespace {

using Fields = std::initializer_list<std::pair<const char*, const char*>>;  // record key, data key

pim::_Entity part(const CFType& record, const QString& recordId, Fields fields) {
    // The entity starts with id 0 and the record id as its source id.
    pim::_Entity e(0, recordId);
    for (const auto& [recordKey, dataKey] : fields)
        e.data.insert(QString::fromLatin1(dataKey), record.value(QString::fromLatin1(recordKey)).toString());
    return e;
}

// Sets dataKey to the code of the record's word under recordKey, when the table has that word.
void setCode(pim::_Entity& e, const CFType& record, const char* recordKey, const syncrecords::WordTable& table,
             const char* dataKey) {
    // An unknown word leaves dataKey unset rather than writing the code of "other".
    if (const auto code = syncrecords::codeOf(table, record.value(QString::fromLatin1(recordKey)).toString()))
        e.data.insert(QString::fromLatin1(dataKey), *code);
}

void setType(pim::_Entity& e, const CFType& record, int kind) {
    setCode(e, record, "type", syncrecords::typeWords(kind), "data2");
}

}  // namespace

pim::_Entity syncRecordToNamePart(CFType record, const QString& recordId) {
    pim::_Entity e = part(record, recordId,
                          {{"first name", "data2"}, {"first name yomi", "data7"}, {"middle name", "data4"},
                           {"last name", "data3"}, {"last name yomi", "data8"}, {"title", "data5"},
                           {"suffix", "data6"}});
    // data1 comes after the name fields are copied, because fullName reads them from e.
    e.data.insert(QStringLiteral("data1"), pim::fullName(e));
    return e;
}

pim::_Entity syncRecordToPhonePart(CFType record, const QString& recordId) {
    pim::_Entity e = part(record, recordId, {{"value", "data1"}, {"label", "data3"}});
    setType(e, record, pim::ENTITY_PHONE);
    return e;
}

pim::_Entity syncRecordToDatePart(CFType record, const QString& recordId) {
    pim::_Entity e = part(record, recordId, {{"label", "data3"}});
    // A value of 1990-05-17 at midnight UTC gives "1990-05-17T00:00:00", a form parseIsoDate reads
    // back to the same day.
    const QDateTime fields = record.value(QStringLiteral("value")).toDateTimeInZone(QTimeZone::utc());
    e.data.insert(QStringLiteral("data1"),
                  fields.isNull() ? QString() : fields.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    setType(e, record, pim::ENTITY_EVENT);
    return e;
}

pim::_Entity syncRecordToImPart(CFType record, const QString& recordId) {
    pim::_Entity e = part(record, recordId, {{"user", "data1"}, {"label", "data3"}});
    setType(e, record, pim::ENTITY_IM);
    setCode(e, record, "service", syncrecords::serviceWords(), "data5");
    return e;
}

pim::_Entity syncRecordToRelatedNamePart(CFType record, const QString& recordId) {
    pim::_Entity e = part(record, recordId, {{"value", "data1"}, {"label", "data3"}});
    setType(e, record, pim::ENTITY_RELATION);
    return e;
}

pim::_Entity syncRecordToAddressPart(CFType record, const QString& recordId) {
    pim::_Entity e = part(record, recordId,
                          {{"postal code", "data9"}, {"city", "data7"}, {"state", "data8"}, {"country", "data10"},
                           {"country code", "data11"}, {"street", "data4"}, {"label", "data3"}});
    // formatAddress reads the fields that part just copied, so it must come after part.
    e.data.insert(QStringLiteral("data1"), pim::formatAddress(e));
    setType(e, record, pim::ENTITY_ADDRESS);
    return e;
}
