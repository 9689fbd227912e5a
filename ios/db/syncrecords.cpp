/*
 * Holds the fixed vocabularies and identifier rules shared by both directions of the contact
 * mapping. typeWords and serviceWords return static tables of word-code pairs, built once. wordOf
 * and codeOf search those tables one way or the other. partEntityName and partPropertyNumber map a
 * part kind to its record name and id prefix. parseIsoDate reads dates as UTC calendar fields, and
 * the new-id functions write and read back temporary identifiers marked by a leading minus sign.
 */
#include "syncrecords.h"

#include "core/Contact.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace syncrecords {

namespace {

// Each table is converted once, on the first call of the function that holds it as a static.
WordTable words(std::initializer_list<QPair<const char*, int>> list) {
    WordTable t;
    for (const auto& [word, code] : list)
        t.append({QString::fromLatin1(word), code});
    return t;
}

}  // namespace

// No code or word repeats within a table, so wordOf and codeOf each have at most one match.
const WordTable& typeWords(int kind) {
    static const WordTable phone = words({{"home", 1}, {"mobile", 2}, {"work", 3}, {"work fax", 4}, {"home fax", 5},
                                          {"pager", 6}, {"main", 12}, {"other", 0}});
    static const WordTable homeWork = words({{"home", 1}, {"work", 2}, {"other", 0}});
    static const WordTable url = words({{"home page", 1}, {"home", 4}, {"work", 5}, {"other", 0}});
    static const WordTable date = words({{"anniversary", 1}, {"other", 0}});
    static const WordTable related =
        words({{"assistant", 1}, {"brother", 2}, {"child", 3}, {"father", 5}, {"friend", 6}, {"manager", 7},
               {"mother", 8}, {"parent", 9}, {"partner", 10}, {"sister", 13}, {"spouse", 14}, {"other", 0}});
    // Kinds without part records share this empty table, so wordOf gives empty text and codeOf
    // none for them.
    static const WordTable none;
    switch (kind) {
    case pim::ENTITY_PHONE: return phone;
    case pim::ENTITY_EMAIL:
    case pim::ENTITY_ADDRESS:
    case pim::ENTITY_IM: return homeWork;
    case pim::ENTITY_WEBSITE: return url;
    case pim::ENTITY_EVENT: return date;
    case pim::ENTITY_RELATION: return related;
    default: return none;
    }
}

const WordTable& serviceWords() {
    static const WordTable t = words({{"aim", 1}, {"msn", 2}, {"yahoo", 3}, {"skype", 4}, {"qq", 5}, {"googletalk", 6},
                                      {"icq", 7}, {"jabber", 8}, {"gadugadu", 10}, {"facebook", 11}});
    return t;
}

// Returns the first entry with the code; typeWords(ENTITY_PHONE) with 12 gives "main".
QString wordOf(const WordTable& table, int code) {
    for (const auto& [word, c] : table)
        if (c == code)
            return word;
    return {};
}

// The match is exact and case-sensitive, so "Home" is not found in a table holding "home".
std::optional<int> codeOf(const WordTable& table, const QString& word) {
    for (const auto& [w, code] : table)
        if (w == word)
            return code;
    return std::nullopt;
}

QString partEntityName(int kind) {
    switch (kind) {
    case pim::ENTITY_PHONE: return QString::fromLatin1(kPhoneEntity);
    case pim::ENTITY_EMAIL: return QString::fromLatin1(kEmailEntity);
    case pim::ENTITY_ADDRESS: return QString::fromLatin1(kAddressEntity);
    case pim::ENTITY_EVENT: return QString::fromLatin1(kDateEntity);
    case pim::ENTITY_IM: return QString::fromLatin1(kImEntity);
    case pim::ENTITY_WEBSITE: return QString::fromLatin1(kUrlEntity);
    case pim::ENTITY_RELATION: return QString::fromLatin1(kRelatedNameEntity);
    default: return {};
    }
}

// Covers the same seven kinds as partEntityName; any other kind gives 0.
int partPropertyNumber(int kind) {
    switch (kind) {
    case pim::ENTITY_PHONE: return 3;
    case pim::ENTITY_EMAIL: return 4;
    case pim::ENTITY_ADDRESS: return 5;
    case pim::ENTITY_EVENT: return 12;
    case pim::ENTITY_IM: return 13;
    case pim::ENTITY_WEBSITE: return 22;
    case pim::ENTITY_RELATION: return 23;
    default: return 0;
    }
}

QDateTime parseIsoDate(const QString& text) {
    // Date and time are parsed apart and never as local time: a birthday at
    // midnight would otherwise move where that midnight does not exist.
    if (text.size() < 10)
        return {};
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (text.size() > 10) {
        // Only "T" may follow the date, so "2020-01-02 10:00" is refused.
        if (text.at(10) != QLatin1Char('T'))
            return {};
        QString rest = text.mid(11);
        if (rest.endsWith(QLatin1Char('Z')))
            rest.chop(1);
        // "2020-01-02T10:11:12.5Z" leaves "10:11:12.5" for the ISO time parser once the "Z" is
        // chopped.
        time = QTime::fromString(rest, Qt::ISODate);
        if (!time.isValid())
            return {};
        // Drops the milliseconds, so the result carries whole seconds only.
        time = QTime(time.hour(), time.minute(), time.second());
    }
    // The UTC zone keeps the calendar fields fixed whatever this computer's zone is.
    return QDateTime(date, time, QTimeZone::utc());
}

namespace {

QString negativeText(qint64 n) {
    // The magnitude in unsigned arithmetic, so the lowest 64-bit value has one too.
    const quint64 magnitude = n < 0 ? 0 - quint64(n) : quint64(n);
    return QLatin1Char('-') + QString::number(magnitude);
}

}  // namespace

QString newContactRecordId(qint64 contactId) { return negativeText(contactId); }

QString newPartRecordId(int kind, const QString& contactRecordId, qint64 newPartNumber) {
    // Phone (property 3), contact "-7" and part number -15 give "3/-7/-15".
    return QStringLiteral("%1/%2/%3").arg(partPropertyNumber(kind)).arg(contactRecordId, negativeText(newPartNumber));
}

std::optional<qint64> localIdOfNewRecordId(const QString& recordId) {
    // Without a "/", lastIndexOf gives -1, so the whole id is the last component.
    const QString last = recordId.mid(recordId.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.size() < 2 || last.at(0) != QLatin1Char('-'))
        return std::nullopt;
    for (qsizetype i = 1; i < last.size(); ++i)
        if (!last.at(i).isDigit() || last.at(i).unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 id = last.mid(1).toLongLong(&ok);
    // Digit runs too long for qint64 fail toLongLong and give none; "3/-7/-15" gives 15, and "-0"
    // gives 0.
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

}  // namespace syncrecords
