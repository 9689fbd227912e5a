#pragma once
// The contact model: a contact is a header (ids and full name) plus typed rows
// ("entities"), each a bag of fields "data1" to "data15" whose meaning depends
// on the kind it is filed under. The key layout is also the column layout of
// the contacts database's data table.
//
// Plain values over Qt's implicitly shared containers: copies are cheap and
// independent, so records cross threads by copy. All functions are pure.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

namespace pim {

// Entity kinds; also the type column of the contacts database's data table.
enum EntityType {
    ENTITY_NAME = 1,
    ENTITY_PHOTO = 2,
    ENTITY_PHONE = 3,
    ENTITY_EMAIL = 4,
    ENTITY_NICKNAME = 5,
    ENTITY_EVENT = 6,
    ENTITY_GROUP = 7,
    ENTITY_IM = 8,
    ENTITY_NOTE = 9,
    ENTITY_ORGANIZATION = 10,
    ENTITY_RELATION = 11,
    ENTITY_ADDRESS = 12,
    ENTITY_WEBSITE = 13,
};

// One typed row of a contact. "data15" holds bytes (QByteArray), every other
// key text; a type code ("data2", "data5") may be a number or its decimal
// text and is always read with integer conversion (absent or non-numeric: 0).
// The kind is not stored here: it is the key the entity is filed under.
struct _Entity {
    QMap<QString, QVariant> data;
    qint64 id = 0;  // row id in the data table; 0: not stored (new)
    QString srcId;  // the source device's own id of the row

    _Entity() = default;
    _Entity(qint64 id, QString srcId) : id(id), srcId(std::move(srcId)) {}

    // The field as text; an absent key reads as empty text.
    QString text(const QString& key) const { return data.value(key).toString(); }
};

struct _Contact {
    qint64 id = 0;      // row id in a contacts database; 0: not stored
    QString srcId;      // the source device's id of the contact
    QString fullName;   // shown in lists; stored contacts are matched by it
    // Rows by kind (EntityType), ascending kind; each list keeps insertion order.
    QMap<int, QList<_Entity>> entities;

    _Contact() = default;
    _Contact(qint64 id, QString srcId, QString fullName)
        : id(id), srcId(std::move(srcId)), fullName(std::move(fullName)) {}
};

// One contact group of a contacts database.
struct _Group {
    qint64 id = 0;  // contact_group row id
    QString name;
};

// Integer conversion of a type code held as a number or as decimal text.
int typeCode(const QVariant& value);

// Prefix, first, middle, last name and suffix joined by single blanks, empty
// parts skipped, the ends of the whole text trimmed (parts are not trimmed).
QString fullName(const _Entity& name);
// Street; then "city, region postal code" on a second line when the city or
// the region is given; then the country on its own line; ends trimmed.
QString formatAddress(const _Entity& address);
// MD5 of the bytes in standard Base64 with padding (24 characters).
QString bytesHash(const QByteArray& bytes);
// bytesHash of the photo entity's "data15" (empty bytes when absent).
QString photoHash(const _Entity& photo);
// Display rank of a phone: mobile 10, main 20, home 30, work 40, others 100.
int phoneTypeRank(const _Entity& phone);
// Strictly smaller rank first; phones of equal rank keep no particular order.
bool phoneEntityLessThan(const _Entity& a, const _Entity& b);

}  // namespace pim
