#pragma once
// Contacts as records of the device's synchronisation service (data class
// "com.apple.Contacts"): one contact record per contact, one part record per
// phone number, e-mail address, street address, web address, date,
// instant-messaging account and related name. Data the records cannot carry
// is left out. Stateless; runs on the calling thread; never throws.
#include "core/Contact.h"
#include "ios/device/CFType.h"

#include <QString>

// Adds the contact record of contact (names, organization, nickname, last
// valid birthday, picture, note; the first entity of each single kind) to
// recordSet, filed under the contact's source id, or under
// syncrecords::newContactRecordId of its id when it has none.
void contactToSyncRecord(CFType& recordSet, const pim::_Contact& contact);

// Adds the part record of one entity of kind to recordSet, filed under the
// entity's source id, or under syncrecords::newPartRecordId(kind,
// contactRecordId, newPartNumber) when it has none; callers pass the negated
// entity id as newPartNumber. contactRecordId is the identifier under which
// the device knows the contact. Returns false when nothing was added: a kind
// without part records, a part without content, a birthday (it belongs to the
// contact record) or an empty contactRecordId (a part of no contact, which is
// logged as a warning).
bool contactPartToSyncRecord(CFType& recordSet, const QString& contactRecordId, int kind, qint64 newPartNumber,
                             const pim::_Entity& entity);
