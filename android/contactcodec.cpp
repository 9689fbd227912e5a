/*
 * Converts contact entities to and from their comma-separated wire form and maps type codes to
 * wire words. Two lazily built tables back the lookups: one keyed by kind * 100 + code, and its
 * reverse keyed by "kind/word". A per-kind layout lists which data keys travel, in what order and
 * with what encoding. Both encodeAndroidEntity and decodeAndroidEntity walk that same layout, so
 * changing a kind's fields means changing the layout only, and the two directions stay in step.
 * Entity ids are formatted and parsed as four slash-separated integers, and the phone's answer to
 * a batch is scanned for id mappings.
 */
#include "contactcodec.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <initializer_list>

namespace contactcodec {

namespace {

using pim::EntityType;

// Filled once; the magic static makes the first use from several threads safe.
const QMap<int, QString>& typeNames() {
    // Keys are kind * 100 + code, so every code must stay below 100 for the kind to be recoverable
    // by dividing by 100.
    static const QMap<int, QString> names = [] {
        QMap<int, QString> m;
        const auto add = [&m](int kind, std::initializer_list<std::pair<int, const char*>> words) {
            for (const auto& [code, word] : words)
                m.insert(kind * 100 + code, QString::fromLatin1(word));
        };
        add(pim::ENTITY_PHONE, {{0, "other"}, {1, "home"}, {2, "mobile"}, {3, "work"}, {4, "work fax"},
                                {5, "home fax"}, {6, "pager"}, {8, "callback"}, {9, "car"}, {10, "company main"},
                                {11, "isdn"}, {12, "main"}, {13, "other fax"}, {14, "radio"}, {15, "telex"},
                                {16, "ttytdd"}, {17, "work mobile"}, {18, "work pager"}, {19, "assistant"},
                                {20, "mms"}});
        add(pim::ENTITY_EMAIL, {{0, "other"}, {1, "home"}, {2, "work"}, {4, "mobile"}});
        add(pim::ENTITY_NICKNAME, {{1, "default"}, {2, "other"}, {4, "short"}, {5, "init"}});
        add(pim::ENTITY_EVENT, {{0, "other"}, {1, "anniversary"}, {3, "birthday"}});
        add(pim::ENTITY_IM, {{0, "other"}, {1, "home"}, {2, "work"}});
        // The protocol codes 1..9 overlap the IM type codes, so they are keyed under the
        // pseudo-kind rather than under ENTITY_IM.
        add(kImProtocolKind, {{1, "aim"}, {2, "msn"}, {3, "yahoo"}, {4, "skype"}, {5, "qq"}, {6, "googletalk"},
                              {7, "icq"}, {8, "jabber"}, {9, "netmeeting"}});
        add(pim::ENTITY_ORGANIZATION, {{0, "other"}, {1, "work"}});
        // "parnet", "refby" and "dom partner" are the app's words as they stand.
        add(pim::ENTITY_RELATION, {{1, "assistant"}, {2, "brother"}, {3, "child"}, {4, "dom partner"}, {5, "father"},
                                   {6, "friend"}, {7, "manager"}, {8, "mother"}, {9, "parnet"}, {10, "partner"},
                                   {11, "refby"}, {12, "relative"}, {13, "sister"}, {14, "spouse"}});
        add(pim::ENTITY_ADDRESS, {{0, "other"}, {1, "home"}, {2, "work"}});
        add(pim::ENTITY_WEBSITE, {{0, "other"}, {1, "homepage"}, {2, "blog"}, {3, "profile"}, {4, "home"},
                                  {5, "work"}, {6, "ftp"}});
        return m;
    }();
    return names;
}

const QMap<QString, int>& typeCodes() {
    // The reverse table is derived from typeNames, so the two tables agree. An entry keyed 203
    // becomes "2/<word>" -> 3. Words are distinct within each list, so no code is lost in the
    // reversal.
    static const QMap<QString, int> codes = [] {
        QMap<QString, int> m;
        const QMap<int, QString>& names = typeNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m.insert(QStringLiteral("%1/%2").arg(it.key() / 100).arg(it.value()), it.key() % 100);
        return m;
    }();
    return codes;
}

// One field of a kind's wire layout.
// Label: text that, when sent non-empty, makes the type custom (code 0);
// ProtocolName: the same for the IM protocol.
enum class Field { Text, Word, Label, Protocol, ProtocolName, Date, Bytes };
// Pairs a field's wire encoding with the entity data key it is read from when encoding and written
// to when decoding.
struct Slot {
    Field field;
    const char* key;
};

// Wire order after the id, per kind; index 0 unused.
const std::initializer_list<Slot>& layout(int kind) {
    // Returned for an unknown kind: encoding then writes only the id, and decoding stores nothing
    // from the fields.
    static const std::initializer_list<Slot> none = {};
    static const std::initializer_list<Slot> name = {
        {Field::Text, "data5"}, {Field::Text, "data2"}, {Field::Text, "data4"}, {Field::Text, "data3"},
        {Field::Text, "data6"}};
    static const std::initializer_list<Slot> photo = {{Field::Bytes, "data15"}};
    // Shared by the five kinds whose wire form is a type word, a custom label and a value.
    static const std::initializer_list<Slot> typed = {
        {Field::Word, "data2"}, {Field::Label, "data3"}, {Field::Text, "data1"}};
    static const std::initializer_list<Slot> event = {
        {Field::Word, "data2"}, {Field::Label, "data3"}, {Field::Date, "data1"}};
    static const std::initializer_list<Slot> group = {{Field::Text, "data2"}};
    static const std::initializer_list<Slot> im = {{Field::Word, "data2"}, {Field::Label, "data3"},
                                                   {Field::Protocol, "data5"}, {Field::ProtocolName, "data6"},
                                                   {Field::Text, "data1"}};
    static const std::initializer_list<Slot> note = {{Field::Text, "data1"}};
    static const std::initializer_list<Slot> organization = {
        {Field::Word, "data2"}, {Field::Label, "data3"}, {Field::Text, "data1"}, {Field::Text, "data5"},
        {Field::Text, "data4"}};
    static const std::initializer_list<Slot> address = {
        {Field::Word, "data2"}, {Field::Label, "data3"}, {Field::Text, "data10"}, {Field::Text, "data8"},
        {Field::Text, "data7"}, {Field::Text, "data4"}, {Field::Text, "data9"}};
    // Each list is a function-local static, so the returned reference stays valid for the life of
    // the program.
    switch (kind) {
    case pim::ENTITY_NAME: return name;
    case pim::ENTITY_PHOTO: return photo;
    case pim::ENTITY_PHONE:
    case pim::ENTITY_EMAIL:
    case pim::ENTITY_NICKNAME:
    case pim::ENTITY_RELATION:
    case pim::ENTITY_WEBSITE: return typed;
    case pim::ENTITY_EVENT: return event;
    case pim::ENTITY_GROUP: return group;
    case pim::ENTITY_IM: return im;
    case pim::ENTITY_NOTE: return note;
    case pim::ENTITY_ORGANIZATION: return organization;
    case pim::ENTITY_ADDRESS: return address;
    default: return none;
    }
}

QString encodeDate(const QVariant& value) {
    const QString text = value.toString();
    // Accepts a plain ISO date or a full ISO date-time, keeping only the day part of the latter.
    // Text that neither form can parse is sent as an empty field.
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate).date();
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Exactly yyyy-MM-dd naming a real day, as midnight without a zone; else "".
QString decodeDate(const QString& field) {
    // The pattern demands exactly four, two and two ASCII digits. The date check then rejects
    // impossible days, such as month 13.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(field).hasMatch())
        return QString();
    const QDate date = QDate::fromString(field, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00") : QString();
}

QByteArray lenientBase64(const QString& field) {
    QByteArray clean;
    clean.reserve(field.size());
    // Padding "=", whitespace and any character outside the alphabet are dropped before decoding,
    // so padded and unpadded input decode alike.
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/')
            clean.append(char(u));
    }
    return QByteArray::fromBase64(clean);
}

}  // namespace

QMap<int, QString> buildAndroidTypeNames() { return typeNames(); }

QMap<QString, int> androidTypeCodes() { return typeCodes(); }

QString androidTypeName(int kind, int type) {
    // A code of three digits would read as another kind's.
    return type >= 0 && type < 100 ? typeNames().value(kind * 100 + type) : QString();
}

int androidTypeCode(int kind, const QString& name) {
    // The lookup is exact, so "Mobile" or " mobile" gives 0. For most kinds, 0 is also the code of
    // "other".
    return typeCodes().value(QStringLiteral("%1/%2").arg(kind).arg(name), 0);
}

QString androidFieldBase64(const pim::_Entity& entity, const QString& key) {
    // A non-text value, such as a number, is sent as the Base64 of its text form.
    return QString::fromLatin1(entity.data.value(key).toString().toUtf8().toBase64());
}

QString fromBase64Utf8(const QString& field) {
    const QByteArray bytes = lenientBase64(field);
    // Everything from the first zero byte on is dropped, so a NUL-padded field decodes to the text
    // before the padding.
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

QString formatAndroidEntityId(int kind, qint64 contactKey, qint64 secondContactKey, const pim::_Entity& entity) {
    // A set srcId is sent back unchanged. Otherwise the local id is negated: id 7 of kind 3 with
    // keys 10 and 0 gives "3/10/0/-7".
    if (!entity.srcId.isEmpty())
        return entity.srcId;
    return QStringLiteral("%1/%2/%3/%4").arg(kind).arg(contactKey).arg(secondContactKey).arg(-entity.id);
}

bool parseAndroidEntityId(const QString& id, int* kind, qint64* contactKey, qint64* secondContactKey,
                          qint64* rowKey) {
    static const QRegularExpression form(QStringLiteral("^(\\-?\\d+)/(\\-?\\d+)/(\\-?\\d+)/(\\-?\\d+)$"));
    // \d would also take other scripts' digits; the wire carries ASCII only.
    for (const QChar c : id)
        if (c.unicode() > 0x7f)
            return false;
    const QRegularExpressionMatch m = form.match(id);
    if (!m.hasMatch())
        return false;
    if (kind)
        *kind = m.captured(1).toInt();
    if (contactKey)
        *contactKey = m.captured(2).toLongLong();
    if (secondContactKey)
        *secondContactKey = m.captured(3).toLongLong();
    if (rowKey)
        *rowKey = m.captured(4).toLongLong();
    return true;
}

QList<IdMapping> parseIdMappings(const QString& answer) {
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression mapping(
        QStringLiteral("(-?[0-9]+/-?[0-9]+/-?[0-9]+/-?[0-9]+)=>(-?[0-9]+/-?[0-9]+/-?[0-9]+/-?[0-9]+)"));
    QList<IdMapping> mappings;
    // Each search resumes after the previous match, so "1/2/3/4=>5/6/7/8=>9/10/11/12" yields only
    // the first pair: the second "=>" has no id left before it.
    for (QRegularExpressionMatchIterator it = mapping.globalMatch(answer); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        mappings.append({m.captured(1), m.captured(2)});
    }
    return mappings;
}

QString encodeAndroidEntity(int kind, qint64 contactKey, qint64 secondContactKey, const pim::_Entity& entity) {
    // The id is always field 0, which decoding skips by starting at index 1.
    QStringList out{formatAndroidEntityId(kind, contactKey, secondContactKey, entity)};
    for (const Slot& slot : layout(kind)) {
        const QString key = QString::fromLatin1(slot.key);
        switch (slot.field) {
        case Field::Text:
        case Field::Label:
        case Field::ProtocolName: out << androidFieldBase64(entity, key); break;
        // A code with no word gives an empty field, which decodes back to code 0.
        case Field::Word: out << androidTypeName(kind, pim::typeCode(entity.data.value(key))); break;
        case Field::Protocol: out << androidTypeName(kImProtocolKind, pim::typeCode(entity.data.value(key))); break;
        case Field::Date: out << encodeDate(entity.data.value(key)); break;
        // Photo bytes are sent as Base64 of the raw bytes, not of UTF-8 text.
        case Field::Bytes: out << QString::fromLatin1(entity.data.value(key).toByteArray().toBase64()); break;
        }
    }
    return out.join(QLatin1Char(','));
}

void decodeAndroidEntity(const QStringList& fields, int kind, pim::_Entity& out) {
    const bool nickname = kind == pim::ENTITY_NICKNAME;
    qsizetype n = 1;
    for (const Slot& slot : layout(kind)) {
        // A short list stops here and leaves the remaining keys of out.data as they were.
        if (n >= fields.size())
            break;
        // The index advances even when a slot is skipped, as with a nickname's type and label, so
        // later slots stay aligned with their fields.
        const QString& field = fields[n++];
        const QString key = QString::fromLatin1(slot.key);
        switch (slot.field) {
        case Field::Text: out.data[key] = fromBase64Utf8(field); break;
        case Field::Word:
            // A nickname's type and label are not taken from the phone.
            if (!nickname)
                out.data[key] = androidTypeCode(kind, field);
            break;
        case Field::Label:
            if (nickname)
                break;
            out.data[key] = fromBase64Utf8(field);
            // A non-empty label forces the type to custom (0) and overrides the word read just
            // before it. This works because Word precedes Label in every layout: "home" with label
            // "X" stores data2 = 0.
            if (!field.isEmpty())
                out.data[QStringLiteral("data2")] = 0;
            break;
        case Field::Protocol: out.data[key] = androidTypeCode(kImProtocolKind, field); break;
        case Field::ProtocolName:
            out.data[key] = fromBase64Utf8(field);
            // In the same way, a non-empty protocol name sets data5 to 0. The Protocol slot comes
            // first in the IM layout, so this override wins.
            if (!field.isEmpty())
                out.data[QStringLiteral("data5")] = 0;
            break;
        case Field::Date: out.data[key] = decodeDate(field); break;
        case Field::Bytes: out.data[key] = lenientBase64(field); break;
        }
    }
    // A nickname's type is always stored as 1, whatever the phone sent.
    if (nickname)
        out.data[QStringLiteral("data2")] = 1;
    // The combined display text is recomputed after the loop, once all decoded parts are in place.
    if (kind == pim::ENTITY_NAME)
        out.data[QStringLiteral("data1")] = pim::fullName(out);
    else if (kind == pim::ENTITY_ADDRESS)
        out.data[QStringLiteral("data1")] = pim::formatAddress(out);
}

}  // namespace contactcodec
