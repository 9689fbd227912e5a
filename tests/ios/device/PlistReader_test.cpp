// The reader of property lists from outside: within its bounds it builds the
// tree libplist builds of the same list, of lists written by another program
// (Python's plistlib) and of the forms libplist reads in its own way; past
// them, or for XML that is no property list, it refuses the list whole.
#include "CFType.h"
#include "HostilePlists.h"
#include "LibplistTree.h"
#include "PlistNode.h"
#include "PlistReader.h"
#include "TestHelpers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <functional>

namespace {

QByteArray xml(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// The list read by this program's reader and by libplist's own (its reader of
// any list, or of XML, which alone reads lists shorter than 8 bytes), as
// libplist writes each in binary: equal trees, equal bytes.
struct BothReads {
    QByteArray ours, theirs;
};
BothReads readBoth(const QByteArray& bytes, bool libplistReadsXml = false) {
    BothReads out;
    const PlistRef ours = readPlist(bytes).tree;
    plist_t theirs = nullptr;
    if (libplistReadsXml)
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &theirs);
    else
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &theirs);
    out.ours = libplisttree::written(ours.get(), false);
    if (theirs)
        out.theirs = libplisttree::bytesOf(theirs, false);
    plist_free(theirs);
    return out;
}

// before, then count attributes a0="", a1="", ...
QByteArray manyAttributes(const QByteArray& before, int count) {
    QByteArray out = before;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"\"";
    return out;
}

// The top array holds two chains of 300 arrays, the second ending in the
// first: its longest path runs through a container measured before.
QByteArray pathThroughAMeasuredChain() {
    QList<BinaryObject> objects{{PlistContainer::Array, {1, 301}, {}}};
    for (quint64 i = 1; i <= 600; ++i) {
        const QList<quint64> next = i == 300 ? QList<quint64>{} : QList<quint64>{i == 600 ? 1 : i + 1};
        objects << BinaryObject{PlistContainer::Array, next, {}};
    }
    return binaryPlist(objects);
}

// An array of count references, to object 1 or to objects 1 to count, and
// the objects after it.
QByteArray arrayReferencing(quint64 count, const QList<BinaryObject>& after, bool distinct = false) {
    QList<quint64> refs;
    refs.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i)
        refs << (distinct ? 1 + i : 1);
    return binaryPlist(QList<BinaryObject>{{PlistContainer::Array, refs, {}}} + after);
}

struct BoundCase {
    const char* name;
    std::function<QByteArray()> bytes;
    PlistBound bound;
    int depth = 0;  // of the tree when Within
};

class Bounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(Bounds, RefusedListsAreRefusedWholeAndTheRestReadWhole) {
    const BoundCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    PlistBound viaDevice = PlistBound::Within, viaFile = PlistBound::Within;
    const CFType device = CFType::fromPlistData(bytes, &viaDevice);
    const PlistNode file = PlistNode::fromData(bytes, {}, &viaFile);
    EXPECT_EQ(viaDevice, c.bound);
    EXPECT_EQ(viaFile, c.bound);
    if (c.bound != PlistBound::Within) {
        EXPECT_TRUE(device.isEmpty());
        EXPECT_TRUE(file.isNone());
        EXPECT_FALSE(plistBoundText(c.bound).isEmpty());
        return;
    }
    ASSERT_FALSE(device.isEmpty());
    EXPECT_FALSE(file.isNone());
    EXPECT_EQ(plistTreeShape(device).depth, c.depth);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Bounds,
    ::testing::Values(
        BoundCase{"binaryAtTheLimit", [] { return chainedBinaryPlist(kMaxPlistDepth); }, PlistBound::Within,
                  kMaxPlistDepth},
        BoundCase{"binaryOneLevelOver", [] { return chainedBinaryPlist(kMaxPlistDepth + 1); }, PlistBound::TooDeep},
        BoundCase{"binaryDictionaries",
                  [] { return chainedBinaryPlist(kMaxPlistDepth + 1, PlistContainer::Dictionary); },
                  PlistBound::TooDeep},
        BoundCase{"binarySets", [] { return chainedBinaryPlist(kMaxPlistDepth + 1, PlistContainer::Set); },
                  PlistBound::TooDeep},
        BoundCase{"binaryPathThroughAMeasuredChain", pathThroughAMeasuredChain, PlistBound::TooDeep},
        BoundCase{"binaryValuesAtTheBound",
                  [] { return arrayReferencing(kMaxPlistValues - 1, {{{}, {}, "v"}}); }, PlistBound::Within, 1},
        BoundCase{"binarySharedValuesPastTheBound",
                  [] { return arrayReferencing(kMaxPlistValues, {{{}, {}, "v"}}); }, PlistBound::TooManyValues},
        BoundCase{"binaryDistinctValuesPastTheBound",
                  [] {
                      return arrayReferencing(kMaxPlistValues, QList<BinaryObject>(qsizetype(kMaxPlistValues), BinaryObject{{}, {}, "v"}),
                                              true);
                  },
                  PlistBound::TooLarge},
        BoundCase{"binarySharedBytesPastTheBound",
                  [] { return arrayReferencing(129, {{{}, {}, QByteArray(1 << 20, 'd'), true}}); },
                  PlistBound::TooManyValues},
        BoundCase{"xmlAtTheLimit", [] { return nestedXmlPlist(kMaxPlistDepth); }, PlistBound::Within,
                  kMaxPlistDepth},
        BoundCase{"xmlOneLevelOver", [] { return nestedXmlPlist(kMaxPlistDepth + 1); }, PlistBound::TooDeep},
        BoundCase{"xmlDictionaries", [] { return nestedXmlPlist(kMaxPlistDepth + 1, PlistContainer::Dictionary); },
                  PlistBound::TooDeep},
        BoundCase{"xmlValuesPastTheBound",
                  [] { return xml("<array>" + QByteArray("<true/>").repeated(qsizetype(kMaxPlistValues)) + "</array>"); },
                  PlistBound::TooLarge},
        BoundCase{"xmlSideBySide", [] { return xml("<array>" + QByteArray("<array><dict/></array>").repeated(5000) +
                                                   "</array>"); },
                  PlistBound::Within, 3},
        BoundCase{"xmlStartTagsInCommentsCDataAndText",
                  [] {
                      return xml("<array><!--" + QByteArray("<array>").repeated(1000) + "--><string><![CDATA[" +
                                 QByteArray("<dict>").repeated(1000) + "]]></string><string>" +
                                 QByteArray("&lt;array>").repeated(1000) + "</string></array>");
                  },
                  PlistBound::Within, 1},
        BoundCase{"xmlEndTagsInComments",
                  [] { return xml(QByteArray("<array><!--</array>-->").repeated(600) + "<true/>" +
                                  QByteArray("</array>").repeated(600)); },
                  PlistBound::TooDeep}),
    [](const auto& i) { return std::string(i.param.name); });

// Lists another program wrote, in both formats: every kind of value, the
// 16-byte integer of an unsigned value above INT64_MAX, dates outside what
// 32-bit seconds hold, strings that need UTF-16.
TEST(PlistWrittenElsewhere, ReadsAsLibplistReadsIt) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral(R"(
import datetime, plistlib, sys
value = {
    'ascii': 'plain', 'unicode': 'Gr\u00fc\u00dfe \U0001F600', 'empty': '',
    'ints': [0, 1, 255, 256, -1, -129, 2**31, 2**63 - 1, -2**63, 2**64 - 1, 2**63],
    'reals': [0.0, 1.5, -0.1, 1e300, 3.25],
    'bools': [True, False],
    'data': [b'', b'\x00\x01\xfe\xff' * 5],
    'dates': [datetime.datetime(2013, 5, 6, 7, 8, 9), datetime.datetime(1900, 1, 1),
              datetime.datetime(2100, 12, 31, 23, 59, 59)],
    'nested': {'a': [{'b': [[]]}], 'c': {}},
}
xml = plistlib.dumps(value, fmt=plistlib.FMT_XML)
value['uid'] = plistlib.UID(7)
binary = plistlib.dumps(value, fmt=plistlib.FMT_BINARY)
sys.stdout.buffer.write(len(xml).to_bytes(4, 'big') + xml + binary)
)")});
    ASSERT_TRUE(python.waitForFinished(testutil::kPatienceMs));
    const QByteArray out = python.readAllStandardOutput();
    ASSERT_GT(out.size(), 4) << python.readAllStandardError().toStdString();
    const qsizetype xmlSize = qFromBigEndian<quint32>(out.constData());
    for (const QByteArray& list : {out.mid(4, xmlSize), out.mid(4 + xmlSize)}) {
        const BothReads read = readBoth(list);
        ASSERT_FALSE(read.ours.isEmpty());
        EXPECT_EQ(read.ours, read.theirs) << list.left(8).toStdString();
    }
    const CFType top = CFType::fromPlistData(out.mid(4 + xmlSize));
    EXPECT_EQ(top.value(QStringLiteral("unicode")).toString(), QStringLiteral("Gr\u00fc\u00dfe \U0001F600"));
}

// Counted objects at the offset table's edge whose count or contents run
// into the table or the trailer: refused as libplist refuses them, and the
// few that end in time read as it reads them, without a byte read past the list.
TEST(BinaryTableEdge, ReadsAsLibplistReadsIt) {
    int refused = 0;
    const QList<QByteArray> lists = tableEdgePlists();
    for (const QByteArray& list : lists) {
        // A copy of its own, so that a read past its end meets other memory, or AddressSanitizer.
        const QByteArray alone(list.constData(), list.size());
        const BothReads read = readBoth(alone);
        EXPECT_EQ(read.ours, read.theirs) << alone.toHex().toStdString();
        refused += read.theirs.isEmpty() ? 1 : 0;
    }
    EXPECT_GT(refused, lists.size() / 2);
}

// A container that the list references twice is built at each reference, as
// libplist builds it, but the keys of a dictionary in it are read once for
// all of its copies, also where the dictionary itself is referenced once.
TEST(BinaryShared, KeysInAContainerBuiltTwiceAreReadOnce) {
    const QByteArray list = binaryPlist({{PlistContainer::Array, {1, 1}, {}},
                                         {PlistContainer::Array, {2}, {}},
                                         {PlistContainer::Dictionary, {3, 4}, {}},
                                         {{}, {}, "k"},
                                         {{}, {}, "v"}});
    const BothReads both = readBoth(list);
    ASSERT_FALSE(both.ours.isEmpty());
    EXPECT_EQ(both.ours, both.theirs);
    const PlistRef tree = readPlist(list).tree;
    const PlistValue* first = tree->at(0)->at(0);
    const PlistValue* second = tree->at(1)->at(0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->keyAt(0).data(), second->keyAt(0).data());
}

// XML forms libplist reads in its own way, read the same: numbers from their
// undecoded text (a base prefix, a sign, an overflow), dates of 11 to 31
// characters, base64 that skips what it does not know, strings that keep
// their carriage returns and decode references, comments and CDATA.
class XmlText : public ::testing::TestWithParam<const char*> {};

TEST_P(XmlText, ReadsAsLibplistReadsIt) {
    const BothReads read = readBoth(xml(GetParam()));
    ASSERT_FALSE(read.theirs.isEmpty());
    EXPECT_EQ(read.ours, read.theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Values, XmlText,
    ::testing::Values("<integer>0x1F</integer>", "<integer>017</integer>", "<integer> -5</integer>",
                      "<integer>+-5</integer>", "<integer>18446744073709551615</integer>",
                      "<integer>99999999999999999999</integer>", "<integer>12abc</integer>", "<integer/>",
                      "<integer>1<!-- c -->2</integer>", "<integer><![CDATA[42]]></integer>",
                      "<real>1.5</real>", "<real> -2.5e3 </real>", "<real>nan</real>", "<real>0x1p4</real>",
                      "<real/>", "<date>2013-05-06T07:08:09Z</date>", "<date>1900-01-01T00:00:00Z</date>",
                      "<date>2013-05-06T07:08:09Z and more text</date>", "<date>2013</date>", "<date></date>",
                      "<date/>", "<date>2013-02-31T25:00:00Z</date>", "<data>SGVs bG8=\n\tIQ==</data>",
                      "<data>SG!V*sbG8</data>", "<data>====</data>", "<data/>", "<data><!-- c -->SGVsbG8=</data>",
                      "<string>a&#65;&#x42;&amp;&lt;&gt;&quot;&apos;\r\nb\rc</string>",
                      "<string>&#x1F600;</string>", "<string><![CDATA[<&>]]>x<!--c-->y</string>", "<string/>",
                      "<string>  both ends  </string>", "<array><true/><false/><true></true></array>",
                      "<array><true> <!-- c --> </true><false>\n</false></array>",
                      "<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>"));

// The smallest documents, shorter than a binary list's header, read as
// libplist's reader of XML reads them.
TEST(XmlShortest, ReadsAsLibplistReadsIt) {
    for (const QByteArray list : {"<true/>", "<dict/>", "<array/>", "<false/>", "<data/>", "<string/>"}) {
        const BothReads read = readBoth(list, true);
        ASSERT_FALSE(read.theirs.isEmpty()) << list.toStdString();
        EXPECT_EQ(read.ours, read.theirs) << list.toStdString();
    }
}

// A refused list goes to the log with where it came from, the byte where
// reading stopped and why.
struct RefusalCase {
    const char* name;
    QByteArray bytes;
    qsizetype offset;
    QString reason;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, GoToTheLogWithTheirSourceByteAndReason) {
    const RefusalCase& c = GetParam();
    const testutil::WarningCapture warnings;
    EXPECT_FALSE(plistParsed(c.bytes, QStringLiteral("/backups/b/Manifest.plist")));
    EXPECT_EQ(warnings.lines(),
              QStringList{QStringLiteral("The property list from /backups/b/Manifest.plist (%1 bytes) was refused at "
                                         "byte %2: %3")
                              .arg(c.bytes.size())
                              .arg(c.offset)
                              .arg(c.reason)});
}

INSTANTIATE_TEST_SUITE_P(
    Log, Refusals,
    ::testing::Values(
        RefusalCase{"xmlEndTag", "<plist><array><true/></dict></plist>", 23,
                    "an end tag that does not close the element open"},
        RefusalCase{"xmlNotUtf8", "<plist><string>\xe9</string></plist>", 15, "not UTF-8"},
        RefusalCase{"xmlBound", "<plist><array>" + QByteArray("<true/>").repeated(qsizetype(kMaxPlistValues)) + "</array></plist>",
                    14 + 7 * qsizetype(kMaxPlistValues), plistBoundText(PlistBound::TooLarge)},
        RefusalCase{"xmlTextInABoolean", "<plist><true>x</true></plist>", 13,
                    "text inside <true> or <false>, which holds none in a property list"},
        RefusalCase{"binarySharedValuePastTheBound", arrayReferencing(kMaxPlistValues, {{{}, {}, "v"}}),
                    18 + qsizetype(kMaxPlistValues) - 1, plistBoundText(PlistBound::TooManyValues)},
        RefusalCase{"binaryTrailer", "bplist00" + QByteArray(32, '\0'), 8,
                    "a trailer that names no object table within the list"},
        RefusalCase{"binaryNull",
                    QByteArray("bplist00\x00\x08", 10) + QByteArray(6, '\0') + "\x01\x01" +
                        QByteArray::fromHex("0000000000000001" "0000000000000000" "0000000000000009"),
                    8, "a null, or a marker no property list uses"}),
    [](const auto& i) { return std::string(i.param.name); });

// Memory that runs out while reading ends the read in a refusal that says so,
// never in an exception, a crash or a read that no longer ends. Run in a
// process of its own, whose address space leaves room for the list and a
// margin: a long string's copy, or the table that files a dictionary's keys
// once its entries are made, finds no room at some margins.
class PlistMemory : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves its own address space";
#endif
#endif
    }
    // How reading path ended with margin bytes to spare.
    static QString readWith(const QString& path, qint64 margin) {
        QProcess helper;
        helper.start(QStringLiteral(QV_PLIST_READ_LIMITED), {path, QString::number(margin)});
        EXPECT_TRUE(helper.waitForFinished(testutil::kPatienceMs)) << margin;
        EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
        return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
    }
    // The refusal for want of memory at byte offset.
    static QString outOfMemoryAt(qint64 offset) {
        return QStringLiteral("%1 %2 %3")
            .arg(int(PlistBound::OutOfMemory))
            .arg(offset)
            .arg(plistBoundText(PlistBound::OutOfMemory));
    }
    QTemporaryDir dir_;
};

TEST_F(PlistMemory, RunningOutIsARefusal) {
    const QString path = dir_.filePath(QStringLiteral("string.plist"));
    testutil::writeFile(path, "<plist><string>" + QByteArray(64 << 20, 's') + "</string></plist>");
    EXPECT_EQ(readWith(path, 16 << 20), outOfMemoryAt(15 + (64 << 20) + 9));  // past the string's end tag
    EXPECT_EQ(readWith(path, qint64(512) << 20), QStringLiteral("read"));
}

TEST_F(PlistMemory, RunningOutBeforeTheKeysAreFiledIsARefusal) {
    const QString path = dir_.filePath(QStringLiteral("keys.plist"));
    QByteArray list = "<plist><dict>";
    for (int i = 0; i < 200000; ++i)
        list += "<key>key" + QByteArray::number(i).rightJustified(7, '0') + "</key><integer>" + QByteArray::number(i) +
                "</integer>";
    testutil::writeFile(path, list + "</dict></plist>");
    bool refused = false, read = false;
    const QString outOfMemory = QStringLiteral("%1 ").arg(int(PlistBound::OutOfMemory));
    for (int mb = 16; mb <= 32; ++mb) {
        const QString ended = readWith(path, qint64(mb) << 20);
        EXPECT_TRUE(ended.startsWith(outOfMemory) || ended == QStringLiteral("read")) << mb << " MB: " << ended.toStdString();
        refused = refused || ended.startsWith(outOfMemory);
        read = read || ended == QStringLiteral("read");
    }
    EXPECT_TRUE(refused && read);
}

// What follows a NUL after the document is no part of it.
TEST(XmlEnd, WhatFollowsANulAfterTheDocumentIsLeftOut) {
    EXPECT_TRUE(CFType::fromPlistData(xml("<true/>") + QByteArray(3, '\0') + "\n<trailing").toBool());
}

// Long text, comments and CDATA are no tags: they read whole.
TEST(XmlLong, TextCommentsAndCDataReadAsLibplistReadsThem) {
    const QByteArray run(100 * 1024, 'x');
    const BothReads read = readBoth(xml("<array><string>" + run + "</string><!--" + run + "--><string><![CDATA[" + run +
                                        "]]></string></array>"));
    ASSERT_FALSE(read.theirs.isEmpty());
    EXPECT_EQ(read.ours, read.theirs);
}

// An empty key written <key/>, which libplist refuses, is the empty key that
// <key></key> is.
TEST(XmlKey, WrittenSelfClosedIsTheEmptyKey) {
    const CFType dict = CFType::fromPlistData(xml("<dict><key/><integer>1</integer></dict>"));
    EXPECT_EQ(dict.value(QString()).toInt(), 1);
}

// XML that is not well-formed, or holds an element or text a property list
// cannot, is no property list: nothing is built of it.
class NotAList : public ::testing::TestWithParam<std::pair<const char*, QByteArray>> {};

TEST_P(NotAList, IsRefusedWhole) {
    const PlistRead read = readPlist(GetParam().second);
    EXPECT_FALSE(read.tree);
    EXPECT_EQ(read.refused, PlistBound::Within);
    EXPECT_FALSE(read.reason.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Xml, NotAList,
    ::testing::Values(
        std::pair{"unclosed", xml("<array><true/>")},
        std::pair{"nulByte", xml(QByteArray("<string>x\0y</string>", 20))},
        std::pair{"notUtf8", xml("<string>\xe9t\xe9</string>")},
        std::pair{"markupInAnAttribute", xml("<array x=\"</array>\"></array>")},
        std::pair{"unknownElement", xml("<set/>")},
        std::pair{"keyInAnArray", xml("<array><key>k</key></array>")},
        std::pair{"keyWithoutValue", xml("<dict><key>k</key></dict>")},
        std::pair{"twoKeys", xml("<dict><key>a</key><key>b</key></dict>")},
        std::pair{"valueWithoutKey", xml("<dict><string>v</string></dict>")},
        std::pair{"textInAnArray", xml("<array>text</array>")},
        std::pair{"cdataInAnArray", xml("<array><![CDATA[ ]]></array>")},
        std::pair{"textInABoolean", xml("<true>\"</true>")},
        std::pair{"elementInAValue", xml("<string><true/></string>")},
        std::pair{"instructionInAValue", xml("<string>a<?pi?>b</string>")},
        std::pair{"referenceLibplistDoesNotKnow", xml("<string>&#00000065;</string>")},
        std::pair{"twoValues", xml("<true/><false/>")},
        std::pair{"emptyPlist", xml("")},
        std::pair{"nestedPlist", xml("<array><plist><true/></plist></array>")},
        std::pair{"ownEntities",
                  QByteArray("<!DOCTYPE plist [<!ENTITY e \"<array/>\">]><plist>&e;</plist>")},
        std::pair{"textAfterTheList", xml("<true/>") + "trailing"},
        std::pair{"nulInsideTheList", xml(QByteArray("<true/>\0", 8))},
        std::pair{"attributeGivenTwice", xml(manyAttributes("<array", 20) + " a7=\"\"/>")},
        std::pair{"moreAttributesThanAnyListGives", xml(manyAttributes("<array", 65) + "/>")},
        std::pair{"dashesInAComment", xml("<!-- a -- b --><true/>")},
        std::pair{"declarationPastTheStart", "\n" + xml("<true/>")},
        std::pair{"endTagOfAnotherElement", xml("<array><true/></dict>")},
        std::pair{"ownParameterEntities",
                  QByteArray("<!DOCTYPE plist [<!ENTITY % p \"\">]><plist><true/></plist>")},
        std::pair{"nothingAtAll", QByteArray()}),
    [](const auto& i) { return std::string(i.param.first); });

}  // namespace
