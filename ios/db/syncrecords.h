#pragma once
// The contact records of the device's synchronisation service (data class
// "com.apple.Contacts"), shared by both directions of the mapping: entity
// names, the type and service words of each kind of part, the date coding
// and the record identifiers of records the device does not know yet.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace syncrecords {

inline constexpr char kEntityNameKey[] = "com.apple.syncservices.RecordEntityName";
inline constexpr char kContactEntity[] = "com.apple.contacts.Contact";
inline constexpr char kPhoneEntity[] = "com.apple.contacts.Phone Number";
inline constexpr char kEmailEntity[] = "com.apple.contacts.Email Address";
inline constexpr char kAddressEntity[] = "com.apple.contacts.Street Address";
inline constexpr char kDateEntity[] = "com.apple.contacts.Date";
inline constexpr char kImEntity[] = "com.apple.contacts.IM";
inline constexpr char kUrlEntity[] = "com.apple.contacts.URL";
inline constexpr char kRelatedNameEntity[] = "com.apple.contacts.Related Name";

// A word and the contact model's code it stands for.
using WordTable = QList<QPair<QString, int>>;

// The "type" words of a part kind (a pim::EntityType), "other" (0) included;
// empty for kinds without part records.
const WordTable& typeWords(int kind);
// The "service" words of instant-messaging parts by protocol code ("data5").
const WordTable& serviceWords();

// The word of code; empty when the table has none for it.
QString wordOf(const WordTable& table, int code);
// The code of a word compared exactly; none when the table lacks it.
std::optional<int> codeOf(const WordTable& table, const QString& word);

// The entity name and the property number (first component of a new part's
// identifier) of a part kind; empty name and 0 for kinds without part records.
QString partEntityName(int kind);
int partPropertyNumber(int kind);

// The calendar fields of ISO 8601 text "yyyy-MM-dd", optionally followed by
// "T" and "HH:mm:ss" (a fraction and a final "Z" are accepted and dropped),
// as a UTC date-time, so that no time zone of this computer can move the day;
// a null date-time when the text is no such date.
QDateTime parseIsoDate(const QString& text);

// Identifiers of records that the device does not know yet. They always begin
// their last component with a minus sign, also for a local id of 0, so they
// can never be taken for an identifier that the device assigned (digits).
QString newContactRecordId(qint64 contactId);
// newPartNumber is the negated entity id; its magnitude follows the minus sign.
QString newPartRecordId(int kind, const QString& contactRecordId, qint64 newPartNumber);
// The local id inside a temporary identifier of either form (the digits after
// the minus sign of its last component); none for an identifier of the device.
std::optional<qint64> localIdOfNewRecordId(const QString& recordId);

}  // namespace syncrecords
