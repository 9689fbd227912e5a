/*
 * Turns each contact into vCard 3.0 lines appended to the export file. card() writes VERSION and
 * FN, then walks the contact's entities by kind. addEntity maps each kind's data keys onto one or
 * two properties through CardBuilder, which collects VCardProperty lines and chooses their
 * encoding; serializeVCard turns the list into bytes. begin() must open the file before any
 * write(), and only end() commits it.
 */
#include "VCardExport.h"

#include "VCardProperty.h"
#include "vcardtypes.h"

#include <QDateTime>

#include <utility>


namespace {

QString escapeText(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char(';'), QLatin1String("\\;"));
    text.replace(QLatin1Char(','), QLatin1String("\\,"));
    return text;
}

// Each component is escaped on its own and joined with raw ';', so a ';' inside a component cannot
// split it: {"Doe", "Jo;e"} gives Doe;Jo\;e.
QString structured(const QStringList& components) {
    QStringList escaped;
    for (const QString& c : components)
        escaped.append(escapeText(c));
    return escaped.join(QLatin1Char(';'));
}

// Any byte below 0x20 (CR, LF, tab included) or DEL counts. Bytes of non-ASCII UTF-8 characters
// are 0x80 or above and never match.
bool hasControlBytes(const QByteArray& bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

class CardBuilder {
public:
    // One line with an escaped text value; quoted-printable when forced or
    // when the value holds a control character.
    void text(const char* name, const QString& escaped, bool charset, const QString& type = {},
              bool quotedPrintable = false) {
        VCardProperty p;
        p.name = QString::fromLatin1(name);
        p.value = escaped.toUtf8();
        if (charset)
            p.parameters.insert(QStringLiteral("CHARSET"), QStringLiteral("UTF-8"));
        if (!type.isEmpty())
            p.parameters.insert(QStringLiteral("TYPE"), type);
        // The ENCODING parameter is added before the value is replaced by its encoded form, so the
        // line says how to decode it.
        if (quotedPrintable || hasControlBytes(p.value)) {
            p.parameters.insert(QStringLiteral("ENCODING"), QStringLiteral("QUOTED-PRINTABLE"));
            p.value = encodeQuotedPrintable(p.value, 0);
        }
        lines.append(std::move(p));
    }
    void photo(const QByteArray& bytes) {
        VCardProperty p;
        p.name = QStringLiteral("PHOTO");
        p.parameters.insert(QStringLiteral("ENCODING"), QStringLiteral("B"));
        // Bytes that begin with the eight-byte prefix tested here are typed PNG; all others, empty
        // bytes included, are typed JPEG.
        p.parameters.insert(QStringLiteral("TYPE"),
                            bytes.startsWith("\x89PNG\r\n\x1A\n") ? QStringLiteral("PNG") : QStringLiteral("JPEG"));
        p.value = foldedBase64(bytes, 75);
        lines.append(std::move(p));
    }

    QList<VCardProperty> lines;
};

// A date as read from a vCard is a date-time at midnight: written back as the date.
QString eventDate(const QVariant& value) {
    // A valid date-time at exactly 00:00 becomes a plain ISO date (1980-05-17). Any other time
    // keeps the full ISO date-time. A value that is not a QDateTime is written as its string form.
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (dt.isValid() && dt.time() == QTime(0, 0))
            return dt.date().toString(Qt::ISODate);
        return dt.toString(Qt::ISODate);
    }
    return value.toString();
}

void addEntity(CardBuilder& b, int kind, const pim::_Entity& e) {
    using namespace vcardtypes;
    // t reads a field as text. code turns a stored field into a numeric type code, which the
    // vcardtypes word helpers map to TYPE words.
    auto t = [&e](const char* key) { return e.text(QLatin1String(key)); };
    auto code = [&e](const char* key) { return pim::typeCode(e.data.value(QLatin1String(key))); };
    switch (kind) {
    case pim::ENTITY_NAME:
        // The components go in vCard order family;given;additional;prefix;suffix, taken from
        // data3, data2, data4, data5 and data6. VCardImport reads them back into the same keys.
        b.text("N", structured({t("data3"), t("data2"), t("data4"), t("data5"), t("data6")}), true);
        break;
    case pim::ENTITY_PHOTO:
        b.photo(e.data.value(QStringLiteral("data15")).toByteArray());
        break;
    case pim::ENTITY_PHONE:
        b.text("TEL", escapeText(t("data1")), false, phoneWords(code("data2")));
        break;
    case pim::ENTITY_EMAIL:
        b.text("EMAIL", escapeText(t("data1")), false, emailWords(code("data2")));
        break;
    case pim::ENTITY_NICKNAME:
        b.text("NICKNAME", escapeText(t("data1")), true);
        break;
    case pim::ENTITY_EVENT: {
        const QString date = escapeText(eventDate(e.data.value(QStringLiteral("data1"))));
        // Type code 3 is written as BDAY without a TYPE word. VCardImport gives BDAY the code 3
        // again. Any other code becomes X-EVENT with its type word.
        if (code("data2") == 3)
            b.text("BDAY", date, false);
        else
            b.text("X-EVENT", date, false, eventWord(code("data2")));
        break;
    }
    case pim::ENTITY_GROUP:
        b.text("CATEGORIES", escapeText(t("data2")), true);
        break;
    case pim::ENTITY_IM:
        // The protocol word comes from data5, which VCardImport sets only for a recognised
        // protocol.
        b.text("X-IM", escapeText(t("data1")), true, imProtocolWord(code("data5")));
        break;
    case pim::ENTITY_NOTE:
        // Notes always use quoted-printable, even without control bytes.
        b.text("NOTE", escapeText(t("data1")), true, {}, true);
        break;
    case pim::ENTITY_ORGANIZATION:
        // TITLE comes from data4. ORG holds data1 and data5 as its first two components, followed
        // by two empty ones.
        b.text("TITLE", escapeText(t("data4")), true);
        b.text("ORG", structured({t("data1"), t("data5")}) + QLatin1String(";;"), true);
        break;
    case pim::ENTITY_RELATION:
        b.text("X-REL", escapeText(t("data1")), true, relationWord(code("data2")));
        break;
    case pim::ENTITY_ADDRESS:
        // The first two ADR components are left empty. The next five come from data4 and data7 to
        // data10, the keys VCardImport fills from components 2 to 6. The value is forced into
        // quoted-printable.
        b.text("ADR", QLatin1String(";;") + structured({t("data4"), t("data7"), t("data8"), t("data9"), t("data10")}),
               true, addressWord(code("data2")), true);
        break;
    case pim::ENTITY_WEBSITE:
        b.text("URL", escapeText(t("data1")), false, websiteWord(code("data2")));
        break;
    // Other kinds write nothing.
    default:
        break;
    }
}

}  // namespace

VCardExport::VCardExport(const QString& path) : file_(path) {}

void VCardExport::begin() { file_.open(); }

void VCardExport::write(const pim::_Contact& contact) { file_.device()->write(card(contact)); }

void VCardExport::end() { file_.commit(); }

QByteArray VCardExport::card(const pim::_Contact& contact) {
    CardBuilder b;
    VCardProperty version;
    version.name = QStringLiteral("VERSION");
    // VERSION is added directly, with no escaping or parameters.
    version.value = "3.0";
    b.lines.append(std::move(version));
    b.text("FN", escapeText(contact.fullName), true);
    // Entities follow the map's key order, and each kind's list keeps its stored order.
    for (auto it = contact.entities.cbegin(); it != contact.entities.cend(); ++it)
        for (const pim::_Entity& e : it.value())
            addEntity(b, it.key(), e);
    return serializeVCard(b.lines);
}
