/*
 * Turns a contact and its parts into dictionaries of the device's sync-service contact records,
 * added to a record set under their record ids. contactToSyncRecord puts the single-valued data
 * into one contact record: the first name, organization, nickname, photo and note entities, plus
 * birthday events. contactPartToSyncRecord builds one record per part of a part kind and links it
 * to its contact through a one-element "contact" array. Both stamp the entity name through
 * newRecord and use a generated temporary id when the source id is empty. Text fields are written
 * only when they are non-empty.
 */
#include "contacttosyncrecord.h"

#include "syncrecords.h"

#include <QDebug>

namespace {

// Keys are ASCII literals, read as Latin-1.
QString key(const char* name) { return QString::fromLatin1(name); }

// Sets key to the entity's field when the field's text is not empty.
void setText(CFType& record, const char* recordKey, const pim::_Entity& entity, const char* field) {
    const QString text = entity.text(key(field));
    if (!text.isEmpty())
        record.set(key(recordKey), CFType::fromString(text));
}

// Gives the first entity of a kind, or null when the kind is absent or its list is empty, so
// callers skip that kind.
const pim::_Entity* first(const pim::_Contact& contact, int kind) {
    const auto it = contact.entities.constFind(kind);
    return it == contact.entities.constEnd() || it->isEmpty() ? nullptr : &it->first();
}

CFType newRecord(const QString& entityName) {
    CFType record = CFType::newDictionary();
    record.set(key(syncrecords::kEntityNameKey), CFType::fromString(entityName));
    return record;
}

}  // namespace

void contactToSyncRecord(CFType& recordSet, const pim::_Contact& contact) {
    CFType record = newRecord(key(syncrecords::kContactEntity));
    // Every contact record is marked as a person.
    record.set(QStringLiteral("display as company"), CFType::fromString(QStringLiteral("person")));
    if (const pim::_Entity* name = first(contact, pim::ENTITY_NAME)) {
        setText(record, "first name", *name, "data2");
        setText(record, "first name yomi", *name, "data7");
        setText(record, "middle name", *name, "data4");
        setText(record, "last name", *name, "data3");
        setText(record, "last name yomi", *name, "data8");
        setText(record, "title", *name, "data5");
        setText(record, "suffix", *name, "data6");
    }
    if (const pim::_Entity* org = first(contact, pim::ENTITY_ORGANIZATION)) {
        setText(record, "company name", *org, "data1");
        setText(record, "department", *org, "data5");
        setText(record, "job title", *org, "data4");
    }
    if (const pim::_Entity* nick = first(contact, pim::ENTITY_NICKNAME))
        setText(record, "nickname", *nick, "data1");
    // Each birthday event (type code 3) with a valid date sets the field again, so the last valid
    // one wins; events of other types are ignored here.
    for (const pim::_Entity& event : contact.entities.value(pim::ENTITY_EVENT)) {
        if (pim::typeCode(event.data.value(QStringLiteral("data2"))) != 3)
            continue;
        const QDateTime date = syncrecords::parseIsoDate(event.text(QStringLiteral("data1")));
        if (date.isValid())
            record.set(QStringLiteral("birthday"), CFType::fromDateTime(date));
    }
    if (const pim::_Entity* photo = first(contact, pim::ENTITY_PHOTO)) {
        // An empty byte array leaves the record without an image key.
        const QByteArray bytes = photo->data.value(QStringLiteral("data15")).toByteArray();
        if (!bytes.isEmpty())
            record.set(QStringLiteral("image"), CFType::fromByteArray(bytes));
    }
    if (const pim::_Entity* note = first(contact, pim::ENTITY_NOTE))
        setText(record, "notes", *note, "data1");
    // A contact without a source id gets a temporary id; contact id 42 gives "-42".
    const QString id = contact.srcId.isEmpty() ? syncrecords::newContactRecordId(contact.id) : contact.srcId;
    recordSet.set(id, record);
}

bool contactPartToSyncRecord(CFType& recordSet, const QString& contactRecordId, int kind, qint64 newPartNumber,
                             const pim::_Entity& entity) {
    // Kinds without an entity name, such as names or notes, have no part records and are refused
    // first.
    const QString entityName = syncrecords::partEntityName(kind);
    if (entityName.isEmpty())
        return false;
    const QString value = entity.text(QStringLiteral("data1"));
    const QString label = entity.text(QStringLiteral("data3"));
    const int code = pim::typeCode(entity.data.value(QStringLiteral("data2")));
    CFType record = newRecord(entityName);
    switch (kind) {
    case pim::ENTITY_PHONE:
    case pim::ENTITY_EMAIL:
    case pim::ENTITY_WEBSITE:
    case pim::ENTITY_RELATION:
        if (value.isEmpty())
            return false;
        record.set(QStringLiteral("value"), CFType::fromString(value));
        break;
    case pim::ENTITY_IM: {
        if (value.isEmpty())
            return false;
        record.set(QStringLiteral("user"), CFType::fromString(value));
        const QString service = syncrecords::wordOf(syncrecords::serviceWords(),
                                                    pim::typeCode(entity.data.value(QStringLiteral("data5"))));
        if (!service.isEmpty())
            record.set(QStringLiteral("service"), CFType::fromString(service));
        break;
    }
    case pim::ENTITY_EVENT: {
        const QDateTime date = syncrecords::parseIsoDate(value);
        // An unlabelled birthday belongs to the contact record and is refused here; a code-3 event
        // with a custom label is still written.
        if (!date.isValid() || (label.isEmpty() && code == 3))
            return false;
        record.set(QStringLiteral("value"), CFType::fromDateTime(date));
        break;
    }
    case pim::ENTITY_ADDRESS:
        // An address whose formatted text is blank is skipped; the rest are copied field by field,
        // each only when non-empty.
        if (pim::formatAddress(entity).trimmed().isEmpty())
            return false;
        setText(record, "country", entity, "data10");
        setText(record, "country code", entity, "data11");
        setText(record, "state", entity, "data8");
        setText(record, "city", entity, "data7");
        setText(record, "street", entity, "data4");
        setText(record, "postal code", entity, "data9");
        break;
    }
    // This check comes after the content checks, so the warning is logged only for parts that
    // would otherwise have made a record.
    if (contactRecordId.isEmpty()) {
        qWarning() << "sync record of a part without its contact skipped, entity" << entity.id << entity.srcId;
        return false;
    }
    // A custom label forces the type "other"; otherwise the code's word is used, and "other" when
    // the table lacks the code. Phone code 12 gives "main", code 99 gives "other".
    if (!label.isEmpty()) {
        record.set(QStringLiteral("label"), CFType::fromString(label));
        record.set(QStringLiteral("type"), CFType::fromString(QStringLiteral("other")));
    } else {
        const QString word = syncrecords::wordOf(syncrecords::typeWords(kind), code);
        record.set(QStringLiteral("type"), CFType::fromString(word.isEmpty() ? QStringLiteral("other") : word));
    }
    // The contact link is an array holding the single contact record id.
    CFType contacts = CFType::newArray();
    contacts.append(CFType::fromString(contactRecordId));
    record.set(QStringLiteral("contact"), contacts);
    // A new phone part of contact "-7" with newPartNumber -15 is filed under "3/-7/-15".
    const QString id = entity.srcId.isEmpty() ? syncrecords::newPartRecordId(kind, contactRecordId, newPartNumber)
                                              : entity.srcId;
    recordSet.set(id, record);
    return true;
}
