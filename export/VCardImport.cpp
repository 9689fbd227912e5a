/*
 * Builds contacts from a parsed vCard file. open() reads and parses the whole file into cards_ and
 * rewinds the cursor. next() converts the card at the cursor and advances, so hasNext() must be
 * checked first. contact() walks every property once. Repeatable kinds (phones, e-mails, events,
 * addresses, IM, relations, websites) get a new entity per property. Single kinds (name, photo,
 * nickname, note, group, organization) share one entity that later properties overwrite key by
 * key. The full name is settled last.
 */
#include "VCardImport.h"

#include "contactname.h"
#include "vcardtypes.h"

#include <QDateTime>


namespace {

// Dates as phones and mail programs write them: ISO 8601 date or date-time,
// also in the basic form "19800517". A date alone gives midnight.
QDateTime readDate(const QString& text) {
    // The formats are tried in order: ISO date-time, ISO date, then basic yyyyMMdd. Example:
    // "19800517" fails the first two and gives 1980-05-17 at local midnight. Text that matches
    // none gives an invalid QDateTime.
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt;
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.startOfDay() : QDateTime();
}

// Returns the kind's first entity and creates it when absent. Repeated properties of such a kind
// write into the same keys: a second NICKNAME replaces the first.
pim::_Entity& single(pim::_Contact& c, int kind) {
    QList<pim::_Entity>& list = c.entities[kind];
    if (list.isEmpty())
        list.append(pim::_Entity());
    return list.first();
}

// Each call appends a fresh entity, so two TEL lines give two phone entities, in file order.
pim::_Entity& added(pim::_Contact& c, int kind) {
    QList<pim::_Entity>& list = c.entities[kind];
    list.append(pim::_Entity());
    return list.last();
}

// Components are paired with keys by position. A null key skips its component. Components past the
// last key, and keys past the last component, are ignored, and any value already under those keys
// stays. Example: ADR ";;Main St;Town" fills only data4 and data7.
void setComponents(pim::_Entity& e, const QStringList& parts, std::initializer_list<const char*> keys) {
    qsizetype i = 0;
    for (const char* key : keys) {
        if (i >= parts.size())
            break;
        if (key)
            e.data.insert(QLatin1String(key), parts.at(i));
        ++i;
    }
}

}  // namespace

void VCardImport::open(const QString& path) {
    cards_ = parseVCard(readWholeFile(path));
    cursor_ = 0;
}

int VCardImport::count() { return int(cards_.size()); }

bool VCardImport::hasNext() { return cursor_ < cards_.size(); }

pim::_Contact VCardImport::next() { return contact(cards_.at(cursor_++)); }

void VCardImport::close() {}

pim::_Contact VCardImport::contact(const VCard& card) {
    using namespace vcardtypes;
    pim::_Contact c;
    QString formattedName;
    for (const VCardProperty& p : card) {
        const QString name = p.baseName();
        const QStringList words = p.typeWords();
        if (name == QLatin1String("N")) {
            pim::_Entity& e = single(c, pim::ENTITY_NAME);
            setComponents(e, p.components(), {"data3", "data2", "data4", "data5", "data6"});
            // data1 is derived after the components are set. A later N line rewrites only the
            // components it has, and data1 again.
            e.data.insert(QStringLiteral("data1"), pim::fullName(e));
        } else if (name == QLatin1String("FN")) {
            // FN is kept aside and used only when N gives no name.
            formattedName = p.unescapedText().trimmed();
        } else if (name == QLatin1String("PHOTO")) {
            // A photo given by its address holds no picture bytes.
            const QString kind = p.parameter(QStringLiteral("VALUE")).toLower();
            // The comparison ignores case. Only a VALUE of uri or url skips the photo; any other
            // value, or none, stores the bytes as data15.
            if (kind != QLatin1String("uri") && kind != QLatin1String("url"))
                single(c, pim::ENTITY_PHOTO).data.insert(QStringLiteral("data15"), p.value);
        } else if (name == QLatin1String("TEL")) {
            pim::_Entity& e = added(c, pim::ENTITY_PHONE);
            e.data.insert(QStringLiteral("data1"), p.unescapedText());
            e.data.insert(QStringLiteral("data2"), phoneCode(words));
        } else if (name == QLatin1String("EMAIL")) {
            pim::_Entity& e = added(c, pim::ENTITY_EMAIL);
            e.data.insert(QStringLiteral("data1"), p.unescapedText());
            e.data.insert(QStringLiteral("data2"), emailCode(words));
        } else if (name == QLatin1String("NICKNAME")) {
            single(c, pim::ENTITY_NICKNAME).data.insert(QStringLiteral("data1"), p.unescapedText());
        } else if (name == QLatin1String("BDAY") || name == QLatin1String("X-EVENT")) {
            pim::_Entity& e = added(c, pim::ENTITY_EVENT);
            e.data.insert(QStringLiteral("data1"), readDate(p.unescapedText()));
            // BDAY gets event type 3 whatever its TYPE words say, the code VCardExport writes back
            // as BDAY.
            e.data.insert(QStringLiteral("data2"), name == QLatin1String("BDAY") ? 3 : eventCode(words));
        } else if (name == QLatin1String("CATEGORIES")) {
            single(c, pim::ENTITY_GROUP).data.insert(QStringLiteral("data2"), p.unescapedText());
        } else if (name == QLatin1String("X-IM")) {
            pim::_Entity& e = added(c, pim::ENTITY_IM);
            e.data.insert(QStringLiteral("data1"), p.unescapedText());
            // X-IM always gets data2 = 1. data5 is set only when imProtocolCode recognises a word,
            // that is, returns 0 or more.
            e.data.insert(QStringLiteral("data2"), 1);
            if (const int protocol = imProtocolCode(words); protocol >= 0)
                e.data.insert(QStringLiteral("data5"), protocol);
        } else if (name == QLatin1String("NOTE")) {
            single(c, pim::ENTITY_NOTE).data.insert(QStringLiteral("data1"), p.unescapedText());
        } else if (name == QLatin1String("ORG")) {
            // ORG fills data1 and data5, and TITLE fills data4 of the same entity, so the two
            // lines combine whichever comes first.
            setComponents(single(c, pim::ENTITY_ORGANIZATION), p.components(), {"data1", "data5"});
        } else if (name == QLatin1String("TITLE")) {
            single(c, pim::ENTITY_ORGANIZATION).data.insert(QStringLiteral("data4"), p.unescapedText());
        } else if (name == QLatin1String("X-REL")) {
            pim::_Entity& e = added(c, pim::ENTITY_RELATION);
            e.data.insert(QStringLiteral("data1"), p.unescapedText());
            e.data.insert(QStringLiteral("data2"), relationCode(words));
        } else if (name == QLatin1String("ADR")) {
            pim::_Entity& e = added(c, pim::ENTITY_ADDRESS);
            // The first two ADR components are skipped. data2 comes from the TYPE words, and data1
            // is a formatted address built from the stored parts.
            setComponents(e, p.components(), {nullptr, nullptr, "data4", "data7", "data8", "data9", "data10"});
            e.data.insert(QStringLiteral("data2"), addressCode(words));
            e.data.insert(QStringLiteral("data1"), pim::formatAddress(e));
        } else if (name == QLatin1String("URL")) {
            pim::_Entity& e = added(c, pim::ENTITY_WEBSITE);
            e.data.insert(QStringLiteral("data1"), p.unescapedText());
            e.data.insert(QStringLiteral("data2"), websiteCode(words));
        }
    }
    // The full name comes from data1 of the first name entity, then from FN, then from
    // contactname::fallbackFullName.
    if (c.entities.contains(pim::ENTITY_NAME))
        c.fullName = c.entities[pim::ENTITY_NAME].first().text(QStringLiteral("data1"));
    if (c.fullName.isEmpty())
        c.fullName = formattedName;
    if (c.fullName.isEmpty())
        c.fullName = contactname::fallbackFullName(c);
    return c;
}
