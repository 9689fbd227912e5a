/*
 * Checks conversion in both directions between contact entities and the property-list records of
 * the synchronisation service. contactPartToSyncRecord and contactToSyncRecord add records to a
 * dictionary keyed by record identifier. The part() helper runs one entity through the first with
 * contact 118 and number -57 and hands back the single record added; readBack() sends a record
 * through the matching reader. Tests cover type and service words, parts that write no record,
 * identifier formats, the contact record's keys, dates under different computer zones, and reading
 * of phone, IM, name, address and date records.
 */
#include "ios/db/contacttosyncrecord.h"
#include "ios/db/syncrecords.h"
#include "ios/db/syncrecordtocontact.h"

#include "DeviceDbFixture.h"
#include "TestHelpers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {


// Builds an entity with id 0, the given srcId and the listed data fields.
pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> fields, QString srcId = {}) {
    pim::_Entity e(0, std::move(srcId));
    for (const auto& [k, v] : fields)
        e.data.insert(QString::fromLatin1(k), v);
    return e;
}

// Sorted, so comparisons do not depend on dictionary order.
QStringList keysOf(const CFType& record) {
    QStringList keys;
    for (const CFType& k : record.keys())
        keys << k.toString();
    keys.sort();
    return keys;
}

QString text(const CFType& record, const char* key) { return record.value(QString::fromLatin1(key)).toString(); }

// The one record a call added, with its identifier.
struct Added {
    QString id;
    CFType record;
};

// Flags a test failure unless exactly one record was added, and in that case returns an empty
// Added rather than reading a wrong record.
Added onlyRecord(const CFType& set) {
    EXPECT_EQ(set.dictionaryCount(), 1);
    if (set.dictionaryCount() != 1)
        return {};
    const QString id = set.keys().first().toString();
    return {id, set.value(id)};
}

// Also checks that the returned flag agrees with whether a record appeared; an empty Added means
// none was written.
Added part(int kind, const pim::_Entity& e, const QString& contactId = QStringLiteral("118"), qint64 number = -57) {
    CFType set = CFType::newDictionary();
    const bool added = contactPartToSyncRecord(set, contactId, kind, number, e);
    EXPECT_EQ(added, set.dictionaryCount() == 1);
    return set.dictionaryCount() ? onlyRecord(set) : Added{};
}

// Reads a record back as the given kind with record id r; kinds without a reader give a default
// entity.
pim::_Entity readBack(int kind, const CFType& record) {
    switch (kind) {
    case pim::ENTITY_PHONE: return syncRecordToPhonePart(record, QStringLiteral("r"));
    case pim::ENTITY_EVENT: return syncRecordToDatePart(record, QStringLiteral("r"));
    case pim::ENTITY_IM: return syncRecordToImPart(record, QStringLiteral("r"));
    case pim::ENTITY_RELATION: return syncRecordToRelatedNamePart(record, QStringLiteral("r"));
    case pim::ENTITY_ADDRESS: return syncRecordToAddressPart(record, QStringLiteral("r"));
    default: return {};
    }
}

// Every type word of every kind is written for its code and read back to it.
TEST(SyncRecords, EveryTypeWordRoundTrips) {
    for (int kind : {pim::ENTITY_PHONE, pim::ENTITY_EMAIL, pim::ENTITY_ADDRESS, pim::ENTITY_EVENT, pim::ENTITY_IM,
                     pim::ENTITY_WEBSITE, pim::ENTITY_RELATION}) {
        const bool readable = kind != pim::ENTITY_EMAIL && kind != pim::ENTITY_WEBSITE;  // the loader maps those
        ASSERT_FALSE(syncrecords::typeWords(kind).isEmpty()) << kind;
        // typeWords gives each kind's word and code pairs. Every pair must be written as that word
        // under type and, where a reader exists, read back to the same code.
        for (const auto& [word, code] : syncrecords::typeWords(kind)) {
            SCOPED_TRACE(word.toStdString());
            const QString value = kind == pim::ENTITY_EVENT ? QStringLiteral("1999-12-31") : QStringLiteral("x");
            // data7 'city' keeps an address entity from being empty, since a city alone is enough
            // for an address record. Event values use a valid date so that a record is written.
            const Added a = part(kind, entity({{"data1", value}, {"data7", "city"}, {"data2", code}}));
            EXPECT_EQ(text(a.record, "type"), word);
            if (readable) {
                const pim::_Entity back = readBack(kind, a.record);
                ASSERT_TRUE(back.data.contains(QStringLiteral("data2")));
                EXPECT_EQ(back.data.value(QStringLiteral("data2")), QVariant(code));
            }
        }
    }
    // Service words round-trip through data5 and the service key in the same way.
    for (const auto& [word, code] : syncrecords::serviceWords()) {
        const Added a = part(pim::ENTITY_IM, entity({{"data1", "me"}, {"data5", code}}));
        EXPECT_EQ(text(a.record, "service"), word);
        EXPECT_EQ(readBack(pim::ENTITY_IM, a.record).data.value(QStringLiteral("data5")), QVariant(code));
    }
}

// keys lists the record keys beyond the three that every part record carries; texts gives expected
// string values by key.
struct WriteCase {
    const char* name;
    int kind;
    pim::_Entity entity;
    QStringList keys;  // empty: no record
    QMap<QString, QString> texts;
};

class PartToRecord : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PartToRecord, WritesTheFormat) {
    const WriteCase& c = GetParam();
    const Added a = part(c.kind, c.entity);
    if (c.keys.isEmpty()) {
        EXPECT_TRUE(a.id.isEmpty()) << a.id.toStdString();
        return;
    }
    QStringList expected = c.keys;
    // Every written part has the entity name key, the contact array and a type, on top of the
    // case's own keys.
    expected << QString::fromLatin1(syncrecords::kEntityNameKey) << QStringLiteral("contact") << QStringLiteral("type");
    expected.sort();
    EXPECT_EQ(keysOf(a.record), expected);
    EXPECT_EQ(text(a.record, syncrecords::kEntityNameKey), syncrecords::partEntityName(c.kind));
    for (auto it = c.texts.constBegin(); it != c.texts.constEnd(); ++it)
        EXPECT_EQ(a.record.value(it.key()).toString(), it.value()) << it.key().toStdString();
    const CFType contacts = a.record.value(QStringLiteral("contact"));
    ASSERT_EQ(contacts.arrayCount(), 1);
    EXPECT_EQ(contacts.at(0).toString(), QStringLiteral("118"));
    // Without an srcId, the record id is the kind's property number, the contact id and the
    // number: a phone with 118 and -57 gives '3/118/-57'.
    EXPECT_EQ(a.id, QStringLiteral("%1/118/-57").arg(syncrecords::partPropertyNumber(c.kind)));
}

using M = QMap<QString, QString>;
// Codes without a word of their own fall back to type other, as do custom labels, which also add a
// label key. A part with no value, a birthday without a label, an unparseable date, and an address
// with only a country code or only a postcode write nothing. Nickname, group and organization
// kinds never become part records.
INSTANTIATE_TEST_SUITE_P(
    Parts, PartToRecord,
    ::testing::Values(
        WriteCase{"phoneMain", pim::ENTITY_PHONE, entity({{"data1", "555"}, {"data2", 12}}), {"value"},
                  M{{"value", "555"}, {"type", "main"}}},
        WriteCase{"phoneCode7IsOther", pim::ENTITY_PHONE, entity({{"data1", "555"}, {"data2", 7}}), {"value"},
                  M{{"type", "other"}}},
        WriteCase{"phoneCustomLabel", pim::ENTITY_PHONE, entity({{"data1", "555"}, {"data2", 2}, {"data3", "Car"}}),
                  {"value", "label"}, M{{"label", "Car"}, {"type", "other"}}},
        WriteCase{"phoneEmpty", pim::ENTITY_PHONE, entity({{"data2", 2}}), {}, {}},
        WriteCase{"emailMobileIsOther", pim::ENTITY_EMAIL, entity({{"data1", "a@b"}, {"data2", 4}}), {"value"},
                  M{{"type", "other"}}},
        WriteCase{"imNetMeetingHasNoService", pim::ENTITY_IM, entity({{"data1", "me"}, {"data5", 9}}), {"user"},
                  M{{"user", "me"}, {"type", "other"}}},
        WriteCase{"imGaduGadu", pim::ENTITY_IM, entity({{"data1", "me"}, {"data2", 2}, {"data5", 10}}),
                  {"user", "service"}, M{{"service", "gadugadu"}, {"type", "work"}}},
        WriteCase{"relationCode4IsOther", pim::ENTITY_RELATION, entity({{"data1", "Jo"}, {"data2", 4}}), {"value"},
                  M{{"type", "other"}}},
        WriteCase{"urlBlogIsOther", pim::ENTITY_WEBSITE, entity({{"data1", "u"}, {"data2", 2}}), {"value"},
                  M{{"type", "other"}}},
        WriteCase{"birthdayBelongsToTheContact", pim::ENTITY_EVENT, entity({{"data1", "1980-01-01"}, {"data2", 3}}),
                  {}, {}},
        WriteCase{"labelledBirthdayIsADate", pim::ENTITY_EVENT,
                  entity({{"data1", "1980-01-01"}, {"data2", 3}, {"data3", "Name day"}}), {"value", "label"},
                  M{{"type", "other"}, {"label", "Name day"}}},
        WriteCase{"invalidDate", pim::ENTITY_EVENT, entity({{"data1", "1980-13-01"}, {"data2", 1}}), {}, {}},
        WriteCase{"addressCountryCodeOnly", pim::ENTITY_ADDRESS, entity({{"data11", "de"}}), {}, {}},
        WriteCase{"addressPostcodeOnly", pim::ENTITY_ADDRESS, entity({{"data9", "10115"}}), {}, {}},
        WriteCase{"addressCityOnly", pim::ENTITY_ADDRESS, entity({{"data7", "Berlin"}}), {"city"},
                  M{{"city", "Berlin"}, {"type", "other"}}},
        WriteCase{"addressCityAndPostcode", pim::ENTITY_ADDRESS, entity({{"data7", "Berlin"}, {"data9", "10115"}, {"data2", 1}}),
                  {"city", "postal code"}, M{{"postal code", "10115"}, {"type", "home"}}},
        WriteCase{"nicknameKind", pim::ENTITY_NICKNAME, entity({{"data1", "Jo"}}), {}, {}},
        WriteCase{"groupKind", pim::ENTITY_GROUP, entity({{"data1", "1"}}), {}, {}},
        WriteCase{"organizationKind", pim::ENTITY_ORGANIZATION, entity({{"data1", "Acme"}}), {}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(SyncRecords, PartIdentifiers) {
    // An entity that already has an srcId keeps it as its record id.
    EXPECT_EQ(part(pim::ENTITY_PHONE, entity({{"data1", "1"}}, QStringLiteral("dev-7"))).id, QStringLiteral("dev-7"));
    // The number is written as a minus sign followed by its magnitude, so 0 becomes '-0'.
    EXPECT_EQ(part(pim::ENTITY_PHONE, entity({{"data1", "1"}}), QStringLiteral("118"), 0).id, QStringLiteral("3/118/-0"));
    // A part of no contact is not sent.
    CFType set = CFType::newDictionary();
    EXPECT_FALSE(contactPartToSyncRecord(set, QString(), pim::ENTITY_PHONE, -57, entity({{"data1", "1"}})));
    EXPECT_EQ(set.dictionaryCount(), 0);

    struct IdCase { QString id; std::optional<qint64> local; };
    // localIdOfNewRecordId accepts a bare '-n', or an id whose last slash-separated part is '-n',
    // and returns n. An id without the minus, with nothing after it, or with trailing characters
    // gives nullopt.
    for (const IdCase& c : {IdCase{QStringLiteral("-42"), 42}, IdCase{QStringLiteral("-0"), 0},
                            IdCase{QStringLiteral("3/118/-57"), 57}, IdCase{QStringLiteral("3/-4/-0"), 0},
                            IdCase{QStringLiteral("118"), std::nullopt}, IdCase{QStringLiteral("0"), std::nullopt},
                            IdCase{QStringLiteral("3/118/57"), std::nullopt}, IdCase{QStringLiteral("-"), std::nullopt},
                            IdCase{QStringLiteral("-4x"), std::nullopt}})
        EXPECT_EQ(syncrecords::localIdOfNewRecordId(c.id), c.local) << c.id.toStdString();
    // newContactRecordId builds the bare form: 42 gives '-42' and 0 gives '-0'.
    EXPECT_EQ(syncrecords::newContactRecordId(42), QStringLiteral("-42"));
    EXPECT_EQ(syncrecords::newContactRecordId(0), QStringLiteral("-0"));
}

TEST(SyncRecords, ContactRecord) {
    CFType set = CFType::newDictionary();
    // A contact with no srcId is keyed by newContactRecordId of its id, here '-42'.
    pim::_Contact bare(42, {}, {});
    contactToSyncRecord(set, bare);
    pim::_Contact known(7, QStringLiteral("118"), QStringLiteral("Ann"));
    // Only the first name entity is written: the second one's suffix 'Jr' produces no suffix key,
    // and data1 is not sent.
    known.entities[pim::ENTITY_NAME] = {entity({{"data2", "Ann"}, {"data3", "Lee"}, {"data7", "an"}, {"data1", "x"}}),
                                        entity({{"data2", "Second"}, {"data6", "Jr"}})};
    known.entities[pim::ENTITY_ORGANIZATION] = {entity({{"data1", "Acme"}, {"data4", "Boss"}})};
    known.entities[pim::ENTITY_NICKNAME] = {entity({{"data1", "Annie"}})};
    // Of the type-3 events, the last one that parses, 1981-02-02, becomes the birthday. 'not a
    // date' is skipped, and the code-1 event is not written into the contact record.
    known.entities[pim::ENTITY_EVENT] = {entity({{"data1", "1980-01-01"}, {"data2", 3}}),
                                         entity({{"data1", "1981-02-02"}, {"data2", 3}}),
                                         entity({{"data1", "not a date"}, {"data2", 3}}),
                                         entity({{"data1", "1999-09-09"}, {"data2", 1}})};
    known.entities[pim::ENTITY_PHOTO] = {entity({{"data15", QByteArray("\x89PNG\0", 5)}})};
    known.entities[pim::ENTITY_NOTE] = {entity({{"data1", "likes tea"}})};
    contactToSyncRecord(set, known);
    ASSERT_EQ(set.dictionaryCount(), 2);

    // A bare contact still gets its entity name, and 'display as company' set to person.
    const CFType b = set.value(QStringLiteral("-42"));
    EXPECT_EQ(keysOf(b), QStringList({QStringLiteral("com.apple.syncservices.RecordEntityName"),
                                      QStringLiteral("display as company")}));
    EXPECT_EQ(text(b, "display as company"), QStringLiteral("person"));

    const CFType k = set.value(QStringLiteral("118"));
    EXPECT_EQ(keysOf(k), QStringList({"birthday", "com.apple.syncservices.RecordEntityName", "company name",
                                      "display as company", "first name", "first name yomi", "image", "job title",
                                      "last name", "nickname", "notes"}));
    EXPECT_EQ(text(k, "first name"), QStringLiteral("Ann"));
    EXPECT_EQ(text(k, "last name"), QStringLiteral("Lee"));
    EXPECT_EQ(text(k, "first name yomi"), QStringLiteral("an"));
    EXPECT_EQ(text(k, "company name"), QStringLiteral("Acme"));
    EXPECT_EQ(text(k, "job title"), QStringLiteral("Boss"));
    EXPECT_EQ(text(k, "nickname"), QStringLiteral("Annie"));
    EXPECT_EQ(text(k, "notes"), QStringLiteral("likes tea"));
    EXPECT_EQ(k.value(QStringLiteral("image")).toByteArray(), QByteArray("\x89PNG\0", 5));
    EXPECT_EQ(k.value(QStringLiteral("birthday")).toDateTimeInZone(QTimeZone::utc()),
              QDateTime(QDate(1981, 2, 2), QTime(0, 0), Qt::LocalTime));
}

// Dates travel as GMT calendar fields: the computer's zone moves no day.
TEST(SyncRecords, DatesAreTheSameInEveryTimeZone) {
    for (const char* zone : {"UTC", "Pacific/Auckland", "America/Los_Angeles"}) {
        ScopedTimeZone tz(zone);
        SCOPED_TRACE(zone);
        // If setting the zone failed silently, every pass would run in one zone and the loop would
        // prove nothing.
        if (QByteArray(zone) == "Pacific/Auckland") {
            ASSERT_EQ(QDateTime::fromSecsSinceEpoch(0).offsetFromUtc(), 12 * 3600);  // the zone took effect
        }
        const Added a = part(pim::ENTITY_EVENT, entity({{"data1", "1999-12-31"}, {"data2", 1}}));
        EXPECT_EQ(text(a.record, "type"), QStringLiteral("anniversary"));
        // The stored value is midnight GMT on the same calendar day, shown by the Z suffix in the
        // XML plist.
        EXPECT_EQ(a.record.value(QStringLiteral("value")).toPlistData(CFType::XmlFormat).contains("1999-12-31T00:00:00Z"), true);
        EXPECT_EQ(syncRecordToDatePart(a.record, QStringLiteral("r")).text(QStringLiteral("data1")),
                  QStringLiteral("1999-12-31T00:00:00"));
        // A value with a time of day keeps that time through write and read.
        const Added t = part(pim::ENTITY_EVENT, entity({{"data1", "1990-05-17T23:30:15"}}));
        EXPECT_EQ(syncRecordToDatePart(t.record, QStringLiteral("r")).text(QStringLiteral("data1")),
                  QStringLiteral("1990-05-17T23:30:15"));

        CFType set = CFType::newDictionary();
        pim::_Contact c(1, {}, {});
        c.entities[pim::ENTITY_EVENT] = {entity({{"data1", "1990-05-17"}, {"data2", 3}})};
        contactToSyncRecord(set, c);
        CFType dateRecord = CFType::newDictionary();
        // The birthday written into contact record '-1' is wrapped in a date record so it can be
        // read back through the date reader.
        dateRecord.set(QStringLiteral("value"), set.value(QStringLiteral("-1")).value(QStringLiteral("birthday")));
        EXPECT_EQ(syncRecordToDatePart(dateRecord, QStringLiteral("r")).text(QStringLiteral("data1")),
                  QStringLiteral("1990-05-17T00:00:00"));
    }
}

// Builds a dictionary record from key and value pairs; s() wraps a UTF-8 string.
CFType record(std::initializer_list<std::pair<const char*, CFType>> values) {
    CFType r = CFType::newDictionary();
    for (const auto& [k, v] : values)
        r.set(QString::fromLatin1(k), v);
    return r;
}
CFType s(const char* t) { return CFType::fromString(QString::fromUtf8(t)); }

TEST(SyncRecords, PhoneAndTypeWordsRead) {
    // An empty label string is read as empty data3, and 'mobile' maps to code 2.
    const pim::_Entity p = syncRecordToPhonePart(record({{"value", s("555 0100")}, {"label", s("")}, {"type", s("mobile")}}),
                                                 QStringLiteral("77"));
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(p.srcId, QStringLiteral("77"));
    EXPECT_EQ(p.text(QStringLiteral("data1")), QStringLiteral("555 0100"));
    EXPECT_EQ(p.data.value(QStringLiteral("data2")), QVariant(2));
    EXPECT_TRUE(p.data.value(QStringLiteral("data3")).toString().isEmpty());
    // Type words match exactly and case-sensitively. 'Mobile', 'mobile ' with a trailing space, an
    // unknown word, an empty string and a missing type all leave data2 absent, while the label is
    // still read.
    for (const CFType& type : {s("Mobile"), s("mobile "), s("car"), s(""), CFType()}) {
        CFType r = record({{"value", s("1")}, {"label", s("Car")}});
        if (!type.isEmpty())
            r.set(QStringLiteral("type"), type);
        const pim::_Entity e = syncRecordToPhonePart(r, QStringLiteral("1"));
        EXPECT_FALSE(e.data.contains(QStringLiteral("data2"))) << type.toString().toStdString();
        EXPECT_EQ(e.text(QStringLiteral("data3")), QStringLiteral("Car"));
    }
    // A value of another type reads as empty text, never as absent.
    const pim::_Entity n = syncRecordToPhonePart(record({{"value", CFType::fromInt(5)}}), QStringLiteral("1"));
    EXPECT_TRUE(n.data.contains(QStringLiteral("data1")));
    EXPECT_TRUE(n.text(QStringLiteral("data1")).isEmpty());
}

TEST(SyncRecords, ImServiceOutsideTheTable) {
    // Neither 'netmeeting' nor 'Skype' as written here, nor a missing service, sets data5 or
    // data6; the type work still maps to 2.
    for (const CFType& service : {s("netmeeting"), s("Skype"), CFType()}) {
        CFType r = record({{"user", s("me")}, {"type", s("work")}});
        if (!service.isEmpty())
            r.set(QStringLiteral("service"), service);
        const pim::_Entity e = syncRecordToImPart(r, QStringLiteral("1"));
        EXPECT_FALSE(e.data.contains(QStringLiteral("data5")));
        EXPECT_FALSE(e.data.contains(QStringLiteral("data6")));
        EXPECT_EQ(e.data.value(QStringLiteral("data2")), QVariant(2));
        EXPECT_EQ(e.text(QStringLiteral("data1")), QStringLiteral("me"));
    }
}

TEST(SyncRecords, NameParts) {
    struct Case { CFType record; QString data1; };
    // data1 joins title, first, middle, last and suffix with spaces, and yomi fields do not enter
    // it. An empty dictionary and a non-dictionary value both give an empty data1.
    for (const Case& c : {Case{record({{"last name", s("Lee")}}), QStringLiteral("Lee")},
                          Case{record({{"first name", s("Ann")}, {"first name yomi", s("An")}}), QStringLiteral("Ann")},
                          Case{record({{"title", s("Dr")}, {"first name", s("Ann")}, {"middle name", s("M")},
                                       {"last name", s("Lee")}, {"suffix", s("Jr")}}),
                               QStringLiteral("Dr Ann M Lee Jr")},
                          Case{record({}), QString()}, Case{CFType::fromInt(3), QString()}}) {
        const pim::_Entity e = syncRecordToNamePart(c.record, QStringLiteral("5"));
        EXPECT_EQ(e.text(QStringLiteral("data1")), c.data1);
        for (const char* k : {"data2", "data3", "data4", "data5", "data6", "data7", "data8"})
            EXPECT_TRUE(e.data.contains(QString::fromLatin1(k))) << k;
        // Exactly eight keys, data1 to data8, whatever the input.
        EXPECT_EQ(e.data.size(), 8);
    }
    // first name yomi lands in data7.
    EXPECT_EQ(syncRecordToNamePart(record({{"first name", s("Ann")}, {"first name yomi", s("An")}}), {})
                  .text(QStringLiteral("data7")),
              QStringLiteral("An"));
}

TEST(SyncRecords, AddressAndDateRead) {
    const pim::_Entity a = syncRecordToAddressPart(
        record({{"street", s("1 Main St")}, {"city", s("Springfield")}, {"state", s("IL")},
                {"postal code", s("62701")}, {"country", s("USA")}, {"type", s("work")}}),
        QStringLiteral("9"));
    // The address text is the street, then 'city, state postcode', then the country, one per line;
    // type work gives code 2.
    EXPECT_EQ(a.text(QStringLiteral("data1")), QStringLiteral("1 Main St\nSpringfield, IL 62701\nUSA"));
    EXPECT_EQ(a.data.value(QStringLiteral("data2")), QVariant(2));
    EXPECT_FALSE(a.data.contains(QStringLiteral("data5")));

    const pim::_Entity d = syncRecordToDatePart(record({{"value", s("1990-05-17")}, {"label", s("Day")}, {"type", s("other")}}),
                                                QStringLiteral("3"));
    // A date given as a string rather than a date value yields a null data1, while the label and
    // the type 'other' (code 0) are still read.
    EXPECT_TRUE(d.data.value(QStringLiteral("data1")).toString().isNull());
    EXPECT_EQ(d.text(QStringLiteral("data3")), QStringLiteral("Day"));
    EXPECT_EQ(d.data.value(QStringLiteral("data2")), QVariant(0));
}

}  // namespace
