// PlistNode over libplist: parsing rule, dates, containers and lifetimes.
#include "CFType.h"
#include "FarDates.h"
#include "LibplistTree.h"
#include "PlistNode.h"
#include "PlistScalars.h"
#include "TestHelpers.h"

#include <QTimeZone>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Builds a new dictionary on each call holding one value of each kind. The string has XML-special
// and non-ASCII characters, the bytes include 0x00 and 0xff, the date is UTC in whole seconds, and
// the array holds a bool, an integer above 32 bits and a real.
PlistNode sample() {
    PlistNode list = PlistNode::newArray();
    list.append(PlistNode::fromBool(true));
    list.append(PlistNode::fromUInt64(1ULL << 40));
    list.append(PlistNode::fromDouble(0.5));
    PlistNode d = PlistNode::newDictionary();
    // Calls to set chain because each returns the dictionary. The list goes in last, already
    // holding its three items.
    d.set(QStringLiteral("Name"), PlistNode::fromString(QStringLiteral("Ann & Bob <ü>")))
        .set(QStringLiteral("Blob"), PlistNode::fromByteArray(QByteArray("\x00\x7f\xff", 3)))
        .set(QStringLiteral("Date"), PlistNode::fromDateTime(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7), QTimeZone::utc())))
        .set(QStringLiteral("List"), list);
    return d;
}

// Eight bytes are exactly the binary header, so a binary read needs at least one more byte;
// anything shorter goes to the XML reader.
TEST(PlistNode, ParsesBinaryOnlyFromNineBytesOn) {
    EXPECT_TRUE(PlistNode::fromData("bplist00").isNone());  // taken as XML, which fails
    const QByteArray binary = sample().toBinary();
    ASSERT_TRUE(binary.startsWith("bplist00"));
    // Makes sure the written list is past the 9-byte threshold, so the next line really tests the
    // binary path.
    ASSERT_GE(binary.size(), 9);
    EXPECT_TRUE(PlistNode::fromData(binary).isDictionary());
    // XML with no declaration and no document type still reads.
    EXPECT_TRUE(PlistNode::fromData("<plist><true/></plist>").toBool());
    EXPECT_TRUE(PlistNode::fromData("garbage").isNone());
}

// The parameter is true for the binary format and false for XML.
class PlistNodeFormats : public ::testing::TestWithParam<bool> {};

TEST_P(PlistNodeFormats, RoundTrip) {
    const QByteArray bytes = GetParam() ? sample().toBinary() : sample().toXml().toUtf8();
    const PlistNode back = PlistNode::fromData(bytes);
    EXPECT_EQ(back.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann & Bob <ü>"));
    EXPECT_EQ(back.value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x7f\xff", 3));
    EXPECT_EQ(back.value(QStringLiteral("Date")).toDateTime(),
              QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
    const PlistNode list = back.value(QStringLiteral("List"));
    ASSERT_EQ(list.arraySize(), 3);
    EXPECT_TRUE(list.at(0).toBool());
    EXPECT_EQ(list.at(1).toUInt64(), 1ULL << 40);
    EXPECT_DOUBLE_EQ(list.at(2).toDouble(), 0.5);
    // Writing the read tree back as XML gives the sample's own text, so the round trip lost or
    // changed nothing in either format.
    EXPECT_EQ(back.toXml(), sample().toXml());
}

INSTANTIATE_TEST_SUITE_P(Formats, PlistNodeFormats, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "binary" : "xml"; });

// A device message written by CFType reads the same through PlistNode, and
// back: the two wrappers agree on every type in both formats.
TEST_P(PlistNodeFormats, CrossesWithCFType) {
    const bool binary = GetParam();
    CFType message = CFType::newDictionary();
    CFType list = CFType::newArray();
    list.append(CFType::fromBool(true)).append(CFType::fromLongLong(1LL << 40)).append(CFType::fromDouble(0.5));
    // The date is made in local time, and it reads back as the same fields in UTC. That holds
    // because the tests run with TZ=UTC, as the date test below notes.
    message.set(QStringLiteral("Name"), CFType::fromString(QStringLiteral("Ann & Bob <ü>")))
        .set(QStringLiteral("Blob"), CFType::fromByteArray(QByteArray("\x00\x7f\xff", 3)))
        .set(QStringLiteral("Date"), CFType::fromDateTime(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7))))
        .set(QStringLiteral("List"), list);
    const PlistNode read =
        PlistNode::fromData(message.toPlistData(binary ? CFType::BinaryFormat : CFType::XmlFormat));
    EXPECT_EQ(read.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann & Bob <ü>"));
    EXPECT_EQ(read.value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x7f\xff", 3));
    EXPECT_EQ(read.value(QStringLiteral("Date")).toDateTime(),
              QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
    // The integer CFType wrote as a signed long long reads as the same unsigned 64-bit value.
    EXPECT_EQ(read.value(QStringLiteral("List")).at(1).toUInt64(), 1ULL << 40);
    // CFType then reads what PlistNode writes, and both sides are compared as CFType's XML, which
    // checks the way back as well.
    const CFType back = CFType::fromPlistData(binary ? read.toBinary() : read.toXml().toUtf8());
    EXPECT_EQ(back.toPlistData(CFType::XmlFormat), message.toPlistData(CFType::XmlFormat));
}

// A date holds seconds since 2001-01-01 UTC, which is 978307200000 Unix milliseconds. So 0.5 is
// 500 ms after it and -1.75 is 1750 ms before it: fractions turn into milliseconds on both sides
// of zero.
TEST(PlistNode, DateReadsToTheMillisecondAsAnInstant) {
    const PlistNode half(PlistValue::date(0.5));
    EXPECT_EQ(half.toDateTime().toMSecsSinceEpoch(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), QTimeZone::utc()).toMSecsSinceEpoch());
    const PlistNode before(PlistValue::date(-1.75));
    EXPECT_EQ(before.toDateTime().toMSecsSinceEpoch(), 978307200000 - 1750);
    EXPECT_EQ(PlistNode(PlistValue::date(-0.5)).toDateTime().toMSecsSinceEpoch(), 978307200000 - 500);
    // Unlike CFType, the instant counts: 12:00 at +02:00 is 10:00 UTC.
    const QDateTime noonPlusTwo(QDate(2012, 6, 1), QTime(12, 0, 0, 999), QTimeZone(7200));
    // The stored value is the instant, not the fields. The 999 ms are dropped, leaving 10:00:00
    // UTC.
    EXPECT_EQ(PlistNode::fromDateTime(noonPlusTwo).toDateTime().toUTC(),
              QDateTime(QDate(2012, 6, 1), QTime(10, 0, 0), QTimeZone::utc()));
    // Dropping the milliseconds keeps the second the instant falls in, before 1970 too.
    const QDateTime lateIn1969(QDate(1969, 12, 31), QTime(23, 59, 59, 500), QTimeZone::utc());
    // The date is -500 ms from 1970, which becomes -1 s (23:59:59) rather than 0 s (midnight).
    EXPECT_EQ(PlistNode::fromDateTime(lateIn1969).toDateTime().toUTC(),
              QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
}

TEST(PlistNode, DateOfTheEarliestInstantKeepsItsSign) {
    const QDateTime earliest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), QTimeZone::utc());
    ASSERT_TRUE(earliest.isValid());
    // The earliest qint64 millisecond is -9223372036854775.808 s from 1970. Less the 978307200 s
    // up to 2001, that is about -9223373015161976 s, and the result stays negative.
    EXPECT_EQ(PlistNode::fromDateTime(earliest).node()->toDouble(), -9223373015161976.0);
}

// Each case gives seconds since 2001 and, when QDateTime can hold the instant, its Unix
// milliseconds.
class PlistDate : public ::testing::TestWithParam<fardates::RealCase> {};

// A date as a binary list from outside holds it, read through both wrappers.
TEST_P(PlistDate, ReadsAsTheInstantOrNullBeyondWhatQDateTimeHolds) {
    const fardates::RealCase& c = GetParam();
    // The date node goes through libplisttree::bytesOf(node, false) to become a list's bytes, then
    // is freed at once because only those bytes are used.
    const auto node = static_cast<plist_t>(plistDateNode(c.seconds));
    const QByteArray list = libplisttree::bytesOf(node, false);
    plist_free(node);
    ASSERT_TRUE(PlistNode::fromData(list).isDate());
    const QDateTime instant = PlistNode::fromData(list).toDateTime();
    // CFType reads the same bytes as fields in a zone, where PlistNode reads them as an instant.
    const QDateTime fields = CFType::fromPlistData(list).toDateTimeInZone();
    // Both readings are valid exactly when the case has a Unix millisecond value, and both are
    // null past what QDateTime holds.
    ASSERT_EQ(instant.isValid(), c.unixMs.has_value());
    ASSERT_EQ(fields.isValid(), c.unixMs.has_value());
    if (!c.unixMs)
        return;
    EXPECT_EQ(instant.toMSecsSinceEpoch(), *c.unixMs);
    // GMT's fields to the second, as local time: the tests run with TZ=UTC.
    EXPECT_EQ(fields.timeSpec(), Qt::LocalTime);
    // CFType keeps only whole seconds, so its value is compared with the case's milliseconds
    // reduced by fardates::wholeSecondMs.
    EXPECT_EQ(fields.toMSecsSinceEpoch(), fardates::wholeSecondMs(*c.unixMs));
}

INSTANTIATE_TEST_SUITE_P(Far, PlistDate, ::testing::ValuesIn(fardates::kReals),
                         [](const auto& i) { return std::string(i.param.name); });

struct EmptyCase {
    const char* name;
    // A function, so each case gets a fresh node.
    std::function<PlistNode()> make;
};

class PlistNodeWrongKind : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(PlistNodeWrongKind, GivesEmptyResults) {
    const PlistNode n = GetParam().make();
    EXPECT_FALSE(n.toBool());
    EXPECT_EQ(n.toUInt64(), 0u);
    if (!n.isReal()) {
        EXPECT_EQ(n.toDouble(), 0.0);
    }
    EXPECT_EQ(n.toString(), QString());
    // The string of a wrong kind is empty but not null.
    EXPECT_FALSE(n.toString().isNull());
    EXPECT_EQ(n.keyString(), QString());
    EXPECT_TRUE(n.toByteArray().isEmpty());
    EXPECT_FALSE(n.toDateTime().isValid());
    EXPECT_TRUE(n.toMap().isEmpty());
    // Indexing something that is not an array, or that has no element 0, gives a none node, and so
    // does a missing key.
    EXPECT_TRUE(n.at(0).isNone());
    EXPECT_TRUE(n.value(QStringLiteral("a")).isNone());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlistNodeWrongKind,
    ::testing::Values(EmptyCase{"empty", [] { return PlistNode(); }},
                      EmptyCase{"emptyArray", [] { return PlistNode::newArray(); }},
                      EmptyCase{"dictionaryWithoutTheKey", [] { return PlistNode::newDictionary(); }},
                      EmptyCase{"realForOtherKinds", [] { return PlistNode::fromDouble(1.5); }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PlistNode, KeyNode) {
    const PlistNode k = PlistNode::fromKey(QStringLiteral("Lockdown"));
    EXPECT_TRUE(k.isKey());
    EXPECT_EQ(k.keyString(), QStringLiteral("Lockdown"));
}

// Setting an existing key keeps one entry and replaces its value. A wrapper taken from the old
// value still reads it.
TEST(PlistNode, SettingAnExistingKeyReplacesIt) {
    PlistNode d = PlistNode::newDictionary();
    d.set(QStringLiteral("a"), PlistNode::fromString(QStringLiteral("1")));
    const PlistNode oldValue = d.value(QStringLiteral("a"));
    d.set(QStringLiteral("a"), PlistNode::fromString(QStringLiteral("2")));
    EXPECT_EQ(d.dictionarySize(), 1);
    EXPECT_EQ(d.value(QStringLiteral("a")).toString(), QStringLiteral("2"));
    EXPECT_EQ(oldValue.toString(), QStringLiteral("1"));  // out of the dictionary, still whole
}

// Wrappers of children taken from a parsed root keep reading after the root's wrapper is gone.
TEST(PlistNode, ChildOutlivesItsWrappers) {
    PlistNode name;
    PlistNode element;
    {
        const PlistNode root = PlistNode::fromData(sample().toBinary());
        name = root.value(QStringLiteral("Name"));
        element = root.value(QStringLiteral("List")).at(1);
    }
    EXPECT_EQ(name.toString(), QStringLiteral("Ann & Bob <ü>"));
    EXPECT_EQ(element.toUInt64(), 1ULL << 40);
}

// A node with no parent goes in as itself. One already in a container, including the array itself,
// goes in as a copy of how it is at that moment. That is why element 2 holds the two items
// appended before it.
TEST(PlistNode, AppendedItemIsFreedOnceByTheArray) {
    PlistNode array = PlistNode::newArray();
    {
        PlistNode item = PlistNode::fromString(QStringLiteral("x"));
        array.append(item);
        array.append(item);  // already inside: goes in as a copy
        array.append(array);  // the array itself: a copy, no cycle
    }
    ASSERT_EQ(array.arraySize(), 3);
    EXPECT_EQ(array.at(1).toString(), QStringLiteral("x"));
    EXPECT_EQ(array.at(2).arraySize(), 2);
    PlistNode other = PlistNode::newDictionary();
    // Element 0 has a parent, so the dictionary gets a copy and the array keeps all three items.
    other.set(QStringLiteral("moved"), array.at(0));  // has a parent: copied
    EXPECT_EQ(array.arraySize(), 3);
    EXPECT_EQ(other.value(QStringLiteral("moved")).toString(), QStringLiteral("x"));
}

// A node with no parent goes into the array as itself, so it stays usable after the array's only
// wrapper is gone.
TEST(PlistNode, ItemKeepsTheArrayAliveAfterAppend) {
    PlistNode item = PlistNode::newDictionary();
    {
        PlistNode array = PlistNode::newArray();
        array.append(item);
    }
    item.set(QStringLiteral("k"), PlistNode::fromBool(true));
    EXPECT_TRUE(item.value(QStringLiteral("k")).toBool());
}

TEST(PlistNode, FreeNodeTakesTheValueOutOfItsContainer) {
    PlistNode root = sample();
    PlistNode list = root.value(QStringLiteral("List"));
    const PlistNode element = list.at(0);
    PlistNode copyOfList = list;
    // freeNode on one wrapper takes the list out of the dictionary, which drops to 3 keys. That
    // wrapper becomes none, while the other wrappers of the list keep it.
    copyOfList.freeNode();
    EXPECT_TRUE(copyOfList.isNone());
    EXPECT_EQ(root.dictionarySize(), 3);
    EXPECT_TRUE(root.value(QStringLiteral("List")).isNone());
    // Its other wrappers keep it, outside any container: it goes in elsewhere as itself.
    EXPECT_EQ(element.toString(), list.at(0).toString());
    PlistNode other = PlistNode::newDictionary();
    // Now that the list has no parent, set takes it in as itself, so the item appended afterwards
    // shows up under "moved" and the size reads 4.
    other.set(QStringLiteral("moved"), list);
    list.append(PlistNode::fromBool(true));
    EXPECT_EQ(other.value(QStringLiteral("moved")).arraySize(), 4);
    root.freeNode();
    EXPECT_TRUE(root.isNone());
}

// toMap copies each value, so all four entries still read after the dictionary is freed.
TEST(PlistNode, ToMapHoldsIndependentCopies) {
    PlistNode d = sample();
    const QMap<QString, PlistNode> map = d.toMap();
    d.freeNode();
    ASSERT_EQ(map.size(), 4);
    EXPECT_EQ(map.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann & Bob <ü>"));
    EXPECT_EQ(map.value(QStringLiteral("List")).arraySize(), 3);
}

}  // namespace
