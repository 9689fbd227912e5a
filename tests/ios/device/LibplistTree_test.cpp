// Strings and keys holding a NUL, as a device or a backup file may send them
// in a binary list, or libimobiledevice hands over in a lockdown value: every
// reader keeps the text before the NUL instead of ending the process, as
// libplist's own readers of such text do. (In XML a NUL byte makes the list
// no property list.) The binary lists were written by Python's plistlib.
#include "CFType.h"
#include "LibplistTree.h"
#include "PlistNode.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

QByteArray xml(const QByteArray& body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body + "</plist>";
}

struct NulCase {
    const char* name;
    QByteArray bytes;
    QString key;  // the dictionary key to expect, empty: a top-level string
    QString text;  // the string read
};

const QString kE = QStringLiteral("\u00e9");

class PlistNul : public ::testing::TestWithParam<NulCase> {};

TEST_P(PlistNul, ReadsTheTextBeforeTheNul) {
    const NulCase& c = GetParam();
    const CFType cf = CFType::fromPlistData(c.bytes);
    const PlistNode node = PlistNode::fromData(c.bytes);
    ASSERT_FALSE(cf.isEmpty());
    if (c.key.isEmpty()) {
        EXPECT_EQ(cf.toString(), c.text);
        EXPECT_EQ(node.toString(), c.text);
        return;
    }
    QStringList keys;
    for (const CFType& k : cf.keys())
        keys.append(k.toString());
    EXPECT_TRUE(keys.contains(c.key)) << keys.join(u',').toStdString();
    EXPECT_EQ(cf.value(c.key).toString(), c.text);
    const QMap<QString, PlistNode> map = node.toMap();
    ASSERT_TRUE(map.contains(c.key));
    EXPECT_EQ(map.value(c.key).toString(), c.text);
    // Taking the entry out of its dictionary reads its key too.
    PlistNode entry = node.value(c.key);
    entry.freeNode();
    EXPECT_FALSE(PlistNode::fromData(node.toXml().toUtf8()).toMap().contains(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    XmlAndBinary, PlistNul,
    ::testing::Values(
        NulCase{"binaryTopUtf16",
                QByteArray::fromHex("62706c69737430306300e900000079080000000000000101000000000000000100000000"
                                    "00000000000000000000000f"),
                {}, kE},
        NulCase{"binaryValueUtf16",
                QByteArray::fromHex("62706c6973743030d10102516b6300e900000079080b0d00000000000001010000000000"
                                    "00000300000000000000000000000000000014"),
                QStringLiteral("k"), kE},
        NulCase{"binaryKeyUtf16",
                QByteArray::fromHex("62706c6973743030d20102030451636300e90000006251775176080d0f16180000000000"
                                    "00010100000000000000050000000000000000000000000000001a"),
                kE, QStringLiteral("v")},
        NulCase{"binaryLongKeyUtf16",  // a count past 14 units is an integer object of its own
                QByteArray::fromHex("62706c6973743030d101026f101600e900e900e900e900e900e900e900e900e900e900e9"
                                    "00e900e900e900e900e900e900e900e900e9000000625176080b3a000000000000010100"
                                    "000000000000030000000000000000000000000000003c"),
                QString(20, QChar(0xE9)), QStringLiteral("v")},
        NulCase{"binaryKeyAscii",
                QByteArray::fromHex("62706c6973743030d101025261005176080b0e0000000000000101000000000000000300"
                                    "000000000000000000000000000010"),
                QStringLiteral("a"), QStringLiteral("v")}),
    [](const auto& info) { return std::string(info.param.name); });

// With or without NULs, in strings or elsewhere (integers, data, offsets), a
// tree libplist read (as libimobiledevice reads a lockdown value) becomes the
// one the program reads of the same bytes, cut clean at the NULs.
struct CleanCase {
    const char* name;
    QByteArray bytes;
};

class PlistClean : public ::testing::TestWithParam<CleanCase> {};

TEST_P(PlistClean, ReadsTheTreeLibplistReadsCutAtItsNuls) {
    const CleanCase& c = GetParam();
    plist_t theirs = nullptr;
    plist_from_memory(c.bytes.constData(), uint32_t(c.bytes.size()), &theirs);
    const CFType ours = CFType::fromPlistData(c.bytes);
    if (!theirs) {  // not a list libplist reads
        EXPECT_TRUE(ours.isEmpty());
        return;
    }
    const CFType converted(libplisttree::treeOf(theirs, QStringLiteral("a test")));
    ASSERT_FALSE(converted.isEmpty());
    EXPECT_EQ(converted.toPlistData(CFType::XmlFormat), ours.toPlistData(CFType::XmlFormat));
    // And back: the program's tree as a libplist tree reads the same again.
    plist_t back = static_cast<plist_t>(libplisttree::nodeOf(converted.ref()));
    EXPECT_EQ(libplisttree::bytesOf(back, true), ours.toPlistData(CFType::XmlFormat));
    plist_free(back);
    plist_free(theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PlistClean,
    ::testing::Values(
        CleanCase{"xmlWhole", xml("<dict><key>k</key><integer>0</integer><key>d</key><data>AAAB</data></dict>")},
        CleanCase{"binaryWhole",  // zero integers, data with NULs, a date, UTF-16 and long keys, nesting
                 QByteArray::fromHex("62706c6973743030d6010203040506070e0f1008115161516463006b00e900795f101e6c6f6e67"
                                     "206b6579206f66206d6f7265207468616e20666f75727465656e516e547768656ea408090a0b10"
                                     "0023000000000000000008d10c0d55696e6e65725f101478787878787878787878787878787878"
                                     "787878784300000162007600e951793341c1de0c4000000008151719204143484d4f58595c6279"
                                     "7d8284000000000000010100000000000000120000000000000000000000000000008d")},
        CleanCase{"binaryNulDeep",
                 QByteArray::fromHex("62706c6973743030d101025161a103d104055162a20607526f6b5764656570006572080b0d0f12"
                                     "14171a0000000000000101000000000000000800000000000000000000000000000022")},
        CleanCase{"binaryNulInLongAscii",
                 QByteArray::fromHex("62706c6973743030d10102516b5f10153031323334353637383961626364656600746169"
                                     "6c080b0d0000000000000101000000000000000300000000000000000000000000000025")},
        CleanCase{"binaryCut",  // a trailer pointing past the data
                 QByteArray::fromHex("62706c6973743030d10102516b5f10153031323334353637383961626364656600746169"
                                     "6c080b0d00000000000001010000000000000003000000000000000000000000000000ff")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
