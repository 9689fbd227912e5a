// Strings and keys holding a NUL byte, as a device or a backup file may send
// them: every reader keeps the text before the NUL instead of ending the
// process. The binary lists were written by Python's plistlib.
#include "CFType.h"
#include "PlistNode.h"

#include <QStringList>

#include <gtest/gtest.h>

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
        NulCase{"xmlTopString", xml(QByteArray("<string>x\0y</string>", 20)), {}, QStringLiteral("x")},
        NulCase{"xmlValue", xml(QByteArray("<dict><key>k</key><string>d\0e</string></dict>", 45)),
                QStringLiteral("k"), QStringLiteral("d")},
        NulCase{"xmlKey", xml(QByteArray("<dict><key>a\0b</key><string>v</string></dict>", 45)),
                QStringLiteral("a"), QStringLiteral("v")},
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

}  // namespace
