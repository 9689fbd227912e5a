#pragma once
// Contacts for the contacts restore and the change sender: records to send,
// and a cache database whose next ids a test can choose.
#include "core/Contact.h"
#include "localdb/LocalContactsDb.h"

#include <QString>

namespace contactrestoretest {

inline pim::_Entity entity(std::initializer_list<std::pair<const char*, QString>> fields, qint64 id = 0,
                           const QString& srcId = QString()) {
    pim::_Entity e(id, srcId);
    for (const auto& [key, value] : fields)
        e.data.insert(QLatin1String(key), value);
    return e;
}

// A contact with a name (given name only) and, when number is set, a mobile number.
inline pim::_Contact person(const QString& given, const QString& number = QString()) {
    pim::_Contact c(0, QString(), given);
    c.entities[pim::ENTITY_NAME] << entity({{"data1", given}, {"data2", given}});
    if (!number.isEmpty())
        c.entities[pim::ENTITY_PHONE] << entity({{"data1", number}, {"data2", QStringLiteral("2")}});
    return c;
}

// Fills the cache with unrelated contacts and note rows until the next
// contact gets id nextContact and the next data row id nextRow.
inline void padIds(LocalContactsDb& db, qint64 nextContact, qint64 nextRow) {
    qint64 rows = 0;
    db.beginTransaction();
    for (qint64 id = 1; id < nextContact; ++id) {
        pim::_Contact filler(0, QString(), QStringLiteral("Filler %1").arg(id));
        db.insertContact(filler);
        for (; rows < (nextRow - 1) * id / (nextContact - 1); ++rows) {
            pim::_Entity note = entity({{"data1", QStringLiteral("note")}});
            db.insertData(filler.id, pim::ENTITY_NOTE, note);
        }
    }
    db.endTransaction(true);
}

}  // namespace contactrestoretest
