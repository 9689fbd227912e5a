// The contact entity wire form: type words, entity ids, payloads both ways.
#include "android/contactcodec.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace contactcodec;

namespace {

// Turns text into base64 of its UTF-8 bytes, the form most payload fields take in the cases below.
QString b64(const QString& s) { return QString::fromLatin1(s.toUtf8().toBase64()); }

// Builds an entity with the given id and srcId and fills its data map with the listed keys and
// values.
pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> values, qint64 id = 0,
                    QString srcId = {}) {
    pim::_Entity e(id, std::move(srcId));
    for (const auto& [k, v] : values)
        e.data.insert(QString::fromLatin1(k), v);
    return e;
}

// ---- type words ----

struct NameCase {
    int kind, code;
    const char* word;  // "" for none
};

TEST(AndroidTypeNames, ForwardTable) {
    for (const NameCase& c : {NameCase{3, 7, ""}, NameCase{5, 3, ""}, NameCase{11, 0, ""}, NameCase{99, 10, ""},
                              NameCase{99, 0, ""}, NameCase{99, 6, "googletalk"}, NameCase{3, 16, "ttytdd"},
                              NameCase{11, 9, "parnet"}, NameCase{3, 4, "work fax"}, NameCase{1, 0, ""},
                              // Codes past two digits are no other kind's word.
                              NameCase{3, 101, ""}, NameCase{4, -98, ""}, NameCase{4, 2147483647, ""}})
        EXPECT_EQ(androidTypeName(c.kind, c.code), QString::fromLatin1(c.word)) << c.kind << "/" << c.code;
    // The forward table has 69 entries, and the reverse table below must match that count.
    EXPECT_EQ(buildAndroidTypeNames().size(), 69);
}

// Lookup is exact per kind, with no case folding or trimming, and an unknown or empty word gives
// 0. "other" is a word of kind 5 (code 2) but not of kind 3. Kind 11 code 9 answers only to
// "parnet", not "parent".
TEST(AndroidTypeNames, ReverseTableIsExact) {
    for (const NameCase& c : {NameCase{3, 2, "mobile"}, NameCase{3, 0, "Mobile"}, NameCase{3, 0, " mobile"},
                              NameCase{4, 0, "pager"}, NameCase{3, 0, ""}, NameCase{11, 0, "parent"},
                              NameCase{11, 9, "parnet"}, NameCase{5, 2, "other"}, NameCase{3, 0, "other"},
                              NameCase{6, 3, "birthday"}, NameCase{99, 9, "netmeeting"}})
        EXPECT_EQ(androidTypeCode(c.kind, QString::fromLatin1(c.word)), c.code) << c.kind << "/" << c.word;
    // The reverse map is keyed "kind/word". Every forward entry must map back to its code, with -1
    // as the default so a missing key cannot pass as code 0.
    const QMap<QString, int> codes = androidTypeCodes();
    EXPECT_EQ(codes.size(), 69);
    const QMap<int, QString> names = buildAndroidTypeNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        EXPECT_EQ(codes.value(QStringLiteral("%1/%2").arg(it.key() / 100).arg(it.value()), -1), it.key() % 100);
}

// ---- entity ids ----

TEST(AndroidEntityId, Parse) {
    // An id is exactly four '/'-separated integers; a negative row is allowed. A part too large
    // for 64 bits still parses but reads as 0. A null out-pointer is simply not written. A wrong
    // count, a space, a '+', trailing letters, an empty part or a non-ASCII digit makes the parse
    // fail.
    int kind = 0;
    qint64 a = 0, b = 0, row = 0;
    EXPECT_TRUE(parseAndroidEntityId(QStringLiteral("1/2/3/-4"), &kind, &a, &b, &row));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(row, -4);
    EXPECT_TRUE(parseAndroidEntityId(QStringLiteral("3/99999999999999999999/0/0"), nullptr, &a, nullptr, nullptr));
    EXPECT_EQ(a, 0);  // too large for 64 bits
    for (const char* bad : {"1/2/3", "1/2/3/4/5", " 1/2/3/4", "+1/2/3/4", "1/2/3/4x", "1/2//4", "",
                            "1/2/3/\xd9\xa4"})
        EXPECT_FALSE(parseAndroidEntityId(QString::fromUtf8(bad), &kind, &a, &b, &row)) << bad;
}

TEST(AndroidEntityId, Format) {
    // Without a srcId the id is kind/contact/second/-id, so id 42 becomes -42 and id 0 stays 0. A
    // srcId is returned as it stands, whatever kind and numbers are passed.
    EXPECT_EQ(formatAndroidEntityId(3, 10, 10, entity({}, 42)), QStringLiteral("3/10/10/-42"));
    EXPECT_EQ(formatAndroidEntityId(3, 10, 10, entity({}, 0)), QStringLiteral("3/10/10/0"));
    EXPECT_EQ(formatAndroidEntityId(9, 1, 1, entity({}, 42, QStringLiteral("1/7/7/5"))), QStringLiteral("1/7/7/5"));
}

// ---- payloads ----

struct EncodeCase {
    const char* name;
    int kind;
    pim::_Entity entity;
    QString payload;  // after "$ent:"
};

class Encode : public ::testing::TestWithParam<EncodeCase> {};

// Every case encodes with contact 10 and second 11, so the payload starts with the id
// formatAndroidEntityId gives for them.
TEST_P(Encode, Payload) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(encodeAndroidEntity(c.kind, 10, 11, c.entity), c.payload);
}

// A phone payload is id,word,label,value. A code with a word leaves the label empty. Custom code 0
// is sent as "other" with the base64 label, but kind 11 code 0 and kind 3 code 7 send no word. An
// event date goes out as plain yyyy-MM-dd, cut from a date-time, and empty if it does not parse. A
// photo is one base64 field. Kinds 0 and 14 give only the id.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Encode,
    ::testing::Values(
        EncodeCase{"phoneMobile", 3, entity({{"data2", 2}, {"data1", "+1 555"}}, 5),
                   QStringLiteral("3/10/11/-5,mobile,,") + b64(QStringLiteral("+1 555"))},
        EncodeCase{"phoneCustom", 3, entity({{"data2", 0}, {"data3", "Boat"}, {"data1", "1"}}, 5),
                   QStringLiteral("3/10/11/-5,other,%1,%2").arg(b64(QStringLiteral("Boat")), b64(QStringLiteral("1")))},
        EncodeCase{"phoneCodeWithoutWord", 3, entity({{"data2", 7}}, 5), QStringLiteral("3/10/11/-5,,,")},
        EncodeCase{"relationOther", 11, entity({{"data2", 0}}, 5), QStringLiteral("3/10/11/-5,,,").replace(0, 1, "11")},
        EncodeCase{"nicknameShort", 5, entity({{"data2", 4}, {"data1", "Bo"}}, 1, QStringLiteral("5/1/1/1")),
                   QStringLiteral("5/1/1/1,short,,") + b64(QStringLiteral("Bo"))},
        EncodeCase{"eventDate", 6, entity({{"data2", 3}, {"data1", "1980-02-29"}}, 1, QStringLiteral("6/1/1/1")),
                   QStringLiteral("6/1/1/1,birthday,,1980-02-29")},
        EncodeCase{"eventDateTime", 6,
                   entity({{"data2", 3}, {"data1", "1980-02-29T13:00:00"}}, 1, QStringLiteral("6/1/1/1")),
                   QStringLiteral("6/1/1/1,birthday,,1980-02-29")},
        EncodeCase{"eventNoDate", 6, entity({{"data2", 1}, {"data1", "someday"}}, 1, QStringLiteral("6/1/1/1")),
                   QStringLiteral("6/1/1/1,anniversary,,")},
        EncodeCase{"photo", 2, entity({{"data15", QByteArray("\0\1\2", 3)}}, 1, QStringLiteral("2/1/1/1")),
                   QStringLiteral("2/1/1/1,AAEC")},
        EncodeCase{"kindZero", 0, entity({{"data1", "x"}}, 1, QStringLiteral("0/1/1/1")), QStringLiteral("0/1/1/1")},
        EncodeCase{"kind14", 14, entity({{"data1", "x"}}, 1, QStringLiteral("14/1/1/1")),
                   QStringLiteral("14/1/1/1")}),
    [](const auto& i) { return std::string(i.param.name); });

struct DecodeCase {
    const char* name;
    int kind;
    QStringList fields;  // field 0 (the id) included
    QMap<QString, QVariant> data;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// Decoding fills only data; the entity's id and srcId stay as they were.
TEST_P(Decode, Data) {
    const DecodeCase& c = GetParam();
    pim::_Entity e(7, QStringLiteral("keep"));
    decodeAndroidEntity(c.fields, c.kind, e);
    EXPECT_EQ(e.data, c.data);
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.srcId, QStringLiteral("keep"));
}

const QString kId = QStringLiteral("3/1/1/1");
const QString kLabel = b64(QStringLiteral("Boat"));

// A non-empty label forces code 0 and is stored in data3; an empty one keeps the word's code. An
// unknown word gives 0 and adds nothing more. A nickname always gets code 1. Dates become midnight
// date-times, and one with no year or no such day becomes "". Likewise a custom IM protocol forces
// data5 to 0. A name's data1 joins its parts with a space. Text stops at a NUL byte, photo bytes
// do not. Junk inside base64 is skipped.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Decode,
    ::testing::Values(
        DecodeCase{"phoneCustomLabelWins", 3, {kId, "mobile", kLabel, b64("1")},
                   {{"data2", 0}, {"data3", "Boat"}, {"data1", "1"}}},
        DecodeCase{"phoneEmptyLabelKeepsWord", 3, {kId, "mobile", "", b64("1")},
                   {{"data2", 2}, {"data3", ""}, {"data1", "1"}}},
        DecodeCase{"phoneUnknownWord", 3, {kId, "sat phone"}, {{"data2", 0}}},
        DecodeCase{"nicknameIgnoresTypeAndLabel", 5, {kId, "short", kLabel, b64("Bo")},
                   {{"data2", 1}, {"data1", "Bo"}}},
        DecodeCase{"eventDate", 6, {kId, "birthday", "", "1980-02-29"},
                   {{"data2", 3}, {"data3", ""}, {"data1", "1980-02-29T00:00:00"}}},
        DecodeCase{"eventNoYear", 6, {kId, "birthday", "", "--02-29"}, {{"data2", 3}, {"data3", ""}, {"data1", ""}}},
        DecodeCase{"eventNoSuchDay", 6, {kId, "birthday", "", "1981-02-29"},
                   {{"data2", 3}, {"data3", ""}, {"data1", ""}}},
        DecodeCase{"imCustomProtocol", 8, {kId, "home", "", "skype", b64("Tox"), b64("me@x")},
                   {{"data2", 1}, {"data3", ""}, {"data5", 0}, {"data6", "Tox"}, {"data1", "me@x"}}},
        DecodeCase{"imProtocol", 8, {kId, "work", "", "jabber", "", b64("me@x")},
                   {{"data2", 2}, {"data3", ""}, {"data5", 8}, {"data6", ""}, {"data1", "me@x"}}},
        DecodeCase{"nameShort", 1, {kId, b64("Dr"), b64("Ann")},
                   {{"data5", "Dr"}, {"data2", "Ann"}, {"data1", "Dr Ann"}}},
        DecodeCase{"addressOnlyId", 12, {kId}, {{"data1", ""}}},
        DecodeCase{"textCutAtZero", 9, {kId, QString::fromLatin1(QByteArray("ab\0cd", 5).toBase64())}, {{"data1", "ab"}}},
        DecodeCase{"photoKeepsZeros", 2, {kId, "AAEC"}, {{"data15", QByteArray("\0\1\2", 3)}}},
        DecodeCase{"lenientBase64", 9, {kId, "YW=J j"}, {{"data1", "abc"}}},
        DecodeCase{"groupName", 7, {kId, b64("Friends")}, {{"data2", "Friends"}}},
        DecodeCase{"kindZero", 0, {kId, b64("x")}, {}},
        DecodeCase{"kind14", 14, {kId, b64("x")}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// Every kind and every type word goes out and comes back unchanged.
TEST(AndroidEntityPayload, RoundTripsEveryKindAndWord) {
    // Each table entry is encoded with its code and decoded again. Entries of kImProtocolKind
    // travel as an IM entity's data5 instead of data2.
    const QMap<int, QString> names = buildAndroidTypeNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const int kind = it.key() / 100 == kImProtocolKind ? int(pim::ENTITY_IM) : it.key() / 100;
        const QString typeKey = it.key() / 100 == kImProtocolKind ? QStringLiteral("data5") : QStringLiteral("data2");
        pim::_Entity out(3, {});
        out.data[typeKey] = it.key() % 100;
        const QStringList fields = encodeAndroidEntity(kind, 1, 1, out).split(QLatin1Char(','));
        // The word must appear as a whole field of the payload.
        EXPECT_TRUE(fields.contains(it.value())) << it.value().toStdString();
        pim::_Entity back;
        decodeAndroidEntity(fields, kind, back);
        // A nickname always comes in as the default type.
        const int expected = kind == pim::ENTITY_NICKNAME ? 1 : it.key() % 100;
        EXPECT_EQ(pim::typeCode(back.data.value(typeKey)), expected) << it.value().toStdString();
    }
    // The text holds a comma, quotes and a character outside the BMP. It survives only if the
    // encoder keeps its comma from being taken as a field separator and keeps all of its
    // characters intact.
    const QString text = QStringLiteral(u"\u00C5sa, \"O'Neil\" \U0001F600");
    const QList<std::pair<int, pim::_Entity>> full = {
        {1, entity({{"data5", "Dr"}, {"data2", text}, {"data4", "M"}, {"data3", "L"}, {"data6", "Jr"}})},
        {2, entity({{"data15", QByteArray("\x89PNG\0\xff", 6)}})},
        {3, entity({{"data2", 0}, {"data3", text}, {"data1", "+1"}})},
        {4, entity({{"data2", 4}, {"data3", ""}, {"data1", "a@b"}})},
        {6, entity({{"data2", 3}, {"data3", ""}, {"data1", "1980-02-29T00:00:00"}})},
        {7, entity({{"data2", text}})},
        {8, entity({{"data2", 0}, {"data3", text}, {"data5", 0}, {"data6", "Tox"}, {"data1", "id"}})},
        {9, entity({{"data1", text}})},
        {10, entity({{"data2", 1}, {"data3", ""}, {"data1", "Co"}, {"data5", "Dept"}, {"data4", "Boss"}})},
        {11, entity({{"data2", 14}, {"data3", ""}, {"data1", text}})},
        {12, entity({{"data2", 2}, {"data3", ""}, {"data10", "NO"}, {"data8", "R"}, {"data7", "Oslo"},
                     {"data4", "Gate 1"}, {"data9", "0150"}})},
        {13, entity({{"data2", 6}, {"data3", ""}, {"data1", "ftp://x"}})},
    };
    // Values are compared as strings, so a byte array or number counts as equal when its text
    // matches. Only keys of the original are checked; extra keys in the decoded entity do not fail
    // the test.
    for (const auto& [kind, e] : full) {
        pim::_Entity back;
        decodeAndroidEntity(encodeAndroidEntity(kind, 1, 1, e).split(QLatin1Char(',')), kind, back);
        for (auto it = e.data.cbegin(); it != e.data.cend(); ++it)
            EXPECT_EQ(back.data.value(it.key()).toString(), it.value().toString()) << kind << " " << it.key().toStdString();
    }
}

// Pairs "sent=>phone" are picked out left to right, and anything before, between or after them is
// skipped. Both sides must be full four-part ids of ASCII digits. A three-part side, a missing
// right side or a non-ASCII digit yields no pair.
TEST(ContactCodec, IdMappingsAreTakenLeftToRightWhateverStandsBetween) {
    const struct {
        const char* answer;
        QStringList pairs;  // "sent>phone"
    } cases[] = {
        {"1/12/12/-34=>1/401/402/9000", {"1/12/12/-34>1/401/402/9000"}},
        {"x3/1/2/-5=>3/1/2/-6;;4/1/2/-7=>4/-1/2/8 tail", {"3/1/2/-5>3/1/2/-6", "4/1/2/-7>4/-1/2/8"}},
        {"", {}},
        {"1/2/3=>1/2/3/4 1/2/3/4=>", {}},
        {"1/2/3/٤=>1/2/3/4", {}},  // only ASCII digits
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const contactcodec::IdMapping& m : contactcodec::parseIdMappings(QString::fromUtf8(c.answer)))
            got << m.sentId + QLatin1Char('>') + m.phoneId;
        EXPECT_EQ(got, c.pairs) << c.answer;
    }
}

}  // namespace
