#pragma once
// Records of the device's synchronisation service (data class
// "com.apple.Contacts") as entities of the contact model, one entity per
// record: id 0, the record identifier as source id, text fields always set
// (empty when the key is missing or holds no string), and a type or service
// code only where its word was recognised exactly. Neither the entity name nor
// the "contact" list is looked at: choosing the operation and attaching the
// part to its contacts is the caller's. The record is only read; the caller
// keeps its batch alive during the call. Nothing throws.
#include "core/Contact.h"
#include "ios/device/CFType.h"

#include <QString>

// "com.apple.contacts.Contact": the structured name; data1 is pim::fullName.
pim::_Entity syncRecordToNamePart(CFType record, const QString& recordId);
// "com.apple.contacts.Phone Number".
pim::_Entity syncRecordToPhonePart(CFType record, const QString& recordId);
// "com.apple.contacts.Date": data1 the GMT calendar fields of "value" as
// yyyy-MM-ddTHH:mm:ss, a null text when "value" is no date.
pim::_Entity syncRecordToDatePart(CFType record, const QString& recordId);
// "com.apple.contacts.IM": account, type and protocol.
pim::_Entity syncRecordToImPart(CFType record, const QString& recordId);
// "com.apple.contacts.Related Name".
pim::_Entity syncRecordToRelatedNamePart(CFType record, const QString& recordId);
// "com.apple.contacts.Street Address": data1 is pim::formatAddress.
pim::_Entity syncRecordToAddressPart(CFType record, const QString& recordId);
