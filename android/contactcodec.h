#pragma once
// The contacts services' wire form of one contact entity: the "$ent:" payload
// (without the prefix), its leading entity id "kind/contactKey/secondKey/rowKey",
// and the plain words that name entity types on the wire.
//
// Pure functions over the contact model; they never fail: bad input decodes to
// empty values, unknown words to code 0, unknown kinds to nothing. Whether a
// line is acceptable at all is the caller's decision. Any thread.
#include "core/Contact.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace contactcodec {

// The pseudo-kind under which the instant-messaging protocol (data5) is named.
constexpr int kImProtocolKind = 99;

// The wire word of a type code of kind (kImProtocolKind for IM protocols);
// a null string when the code has no word.
QString androidTypeName(int kind, int type);
// The type code of an exact, case-sensitive wire word of kind; 0 when unknown.
int androidTypeCode(int kind, const QString& name);
// kind * 100 + code -> word (69 entries).
QMap<int, QString> buildAndroidTypeNames();
// "kind/word" -> code, the reverse of buildAndroidTypeNames.
QMap<QString, int> androidTypeCodes();

// The payload: the entity id (formatAndroidEntityId) and the kind's fields,
// joined by ",". A kind outside 1..13 gives the id alone.
QString encodeAndroidEntity(int kind, qint64 contactKey, qint64 secondContactKey, const pim::_Entity& entity);
// Fills out.data from a payload split at ","; field 0 (the id) is not read,
// nor are out.id and out.srcId touched. A short list fills what it holds.
void decodeAndroidEntity(const QStringList& fields, int kind, pim::_Entity& out);
// The entity's srcId when set (unchanged, whatever it holds); otherwise
// "kind/contactKey/secondContactKey/-id".
QString formatAndroidEntityId(int kind, qint64 contactKey, qint64 secondContactKey, const pim::_Entity& entity);
// True when id is exactly four signed decimal integers joined by "/"; each
// non-null pointer then receives its number (0 when out of range). Nothing
// is stored on false.
bool parseAndroidEntityId(const QString& id, int* kind, qint64* contactKey, qint64* secondContactKey,
                          qint64* rowKey);
// One id mapping of the phone's answer to a batch of contact lines: the
// entity id as the system sent it, and the phone's id for that entity.
struct IdMapping {
    QString sentId;
    QString phoneId;
};
// Every "a/b/c/d=>e/f/g/h" in the answer (signed decimal numbers), left to
// right, each search starting where the previous match ended; whatever stands
// between them is ignored.
QList<IdMapping> parseIdMappings(const QString& answer);

// Base64 of the UTF-8 of the value's text (an absent key: empty).
QString androidFieldBase64(const pim::_Entity& entity, const QString& key);
// Lenient Base64 (characters outside the alphabet skipped), read as UTF-8 up
// to the first zero byte.
QString fromBase64Utf8(const QString& field);

}  // namespace contactcodec
