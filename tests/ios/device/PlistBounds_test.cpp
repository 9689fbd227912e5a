// Lists from outside are measured before libplist reads them: too deep, or
// unfolding into too many values, they are refused whole; the rest parse as
// before, however many containers they hold side by side.
#include "CFType.h"
#include "HostilePlists.h"
#include "PlistBounds.h"
#include "PlistNode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Wraps a body in only the declaration and the plist element, with no document type, so the last
// case puts its own document type before the result.
QByteArray xml(const QByteArray& body) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>";
}

// The top array holds two chains of 300 arrays, the second ending in the
// first: its longest path runs through a container measured before.
QByteArray pathThroughAMeasuredChain() {
    // Object 0 is the top array, and its references 1 and 301 start the two chains that the loop
    // adds as objects 1 to 600.
    QList<BinaryObject> objects{{PlistContainer::Array, {1, 301}, {}}};
    for (quint64 i = 1; i <= 600; ++i) {
        // Object i references i + 1, except object 300, which ends the first chain empty, and
        // object 600, which leads the second chain into object 1. From the top the path is 1 + 300
        // + 300 = 601 levels, while the first chain measured alone is only 300 deep, so a depth
        // already found for object 1 must still be added to the 301 levels above it.
        const QList<quint64> next = i == 300 ? QList<quint64>{} : QList<quint64>{i == 600 ? 1 : i + 1};
        objects << BinaryObject{PlistContainer::Array, next, {}};
    }
    return binaryPlist(objects);
}

// One input and what the measure and the parsed tree must show for it. The name becomes the test's
// name, and bytes is a function so each input, up to 100000 levels, is built only when its own
// case runs.
struct BoundCase {
    const char* name;
    std::function<QByteArray()> bytes;
    PlistBound bound;
    int depth = 0;  // of the parsed tree when Within
};

class Bounds : public ::testing::TestWithParam<BoundCase> {};

// Takes plistBound's verdict on the bytes, then checks that CFType::fromPlistData and
// PlistNode::fromData both agree with it: nothing from either when the list is refused, a whole
// tree when it is within bounds.
TEST_P(Bounds, RefusedListsAreNeverParsedAndTheRestParseWhole) {
    const BoundCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    EXPECT_EQ(plistBound(bytes), c.bound);
    const CFType viaDevice = CFType::fromPlistData(bytes);
    const PlistNode viaFile = PlistNode::fromData(bytes);
    if (c.bound != PlistBound::Within) {
        EXPECT_TRUE(viaDevice.isEmpty());
        EXPECT_TRUE(viaFile.isNone());
        EXPECT_FALSE(plistBoundText(c.bound).isEmpty());
        return;
    }
    // ASSERT rather than EXPECT, so plistTreeShape never measures an empty value.
    ASSERT_FALSE(viaDevice.isEmpty());
    EXPECT_FALSE(viaFile.isNone());
    // Depth counts container levels with the top one as 1. In xmlSideBySide an array holding
    // arrays that each hold a dictionary is 3 deep, however many of the 5000 sit side by side.
    EXPECT_EQ(plistTreeShape(viaDevice).depth, c.depth);
}

// Refused cases leave depth at 0. A self-closed container is a level of its own but holds none, so
// xmlSelfClosedNestNothing is 2 deep.
INSTANTIATE_TEST_SUITE_P(
    Lists, Bounds,
    ::testing::Values(
        BoundCase{"binaryAtTheLimit", [] { return chainedBinaryPlist(kMaxPlistDepth); }, PlistBound::Within,
                  kMaxPlistDepth},
        BoundCase{"binaryOneLevelOver", [] { return chainedBinaryPlist(kMaxPlistDepth + 1); }, PlistBound::TooDeep},
        BoundCase{"binaryHundredThousandLevels", [] { return chainedBinaryPlist(100000); }, PlistBound::TooDeep},
        BoundCase{"binaryDictionaries",
                  [] { return chainedBinaryPlist(kMaxPlistDepth + 1, PlistContainer::Dictionary); },
                  PlistBound::TooDeep},
        BoundCase{"binarySets", [] { return chainedBinaryPlist(kMaxPlistDepth + 1, PlistContainer::Set); },
                  PlistBound::TooDeep},
        // 26 levels of two references each: 300 bytes that libplist would unfold into 2^27 values.
        BoundCase{"binaryDoubledReferences", [] { return chainedBinaryPlist(26, PlistContainer::Array, 2); },
                  PlistBound::TooManyValues},
        // Each container referenced 14 times by the one above: 211 values.
        BoundCase{"binarySharedContainers", [] { return chainedBinaryPlist(3, PlistContainer::Array, 14); },
                  PlistBound::Within, 3},
        BoundCase{"binaryHoldsItself", [] { return binaryPlist({{PlistContainer::Array, {0}, {}}}); },
                  PlistBound::Circular},
        BoundCase{"binaryPathThroughAMeasuredChain", pathThroughAMeasuredChain, PlistBound::TooDeep},
        BoundCase{"xmlAtTheLimit", [] { return nestedXmlPlist(kMaxPlistDepth); }, PlistBound::Within,
                  kMaxPlistDepth},
        BoundCase{"xmlOneLevelOver", [] { return nestedXmlPlist(kMaxPlistDepth + 1); }, PlistBound::TooDeep},
        BoundCase{"xmlHundredThousandLevels", [] { return nestedXmlPlist(100000); }, PlistBound::TooDeep},
        BoundCase{"xmlDictionaries", [] { return nestedXmlPlist(kMaxPlistDepth + 1, PlistContainer::Dictionary); },
                  PlistBound::TooDeep},
        BoundCase{"xmlSideBySide", [] { return xml("<array>" + QByteArray("<array><dict/></array>").repeated(5000) +
                                                   "</array>"); },
                  PlistBound::Within, 3},
        BoundCase{"xmlSelfClosedNestNothing",
                  [] { return xml("<array>" + QByteArray("<array/><dict/><array /><dict />").repeated(1000) +
                                  "</array>"); },
                  PlistBound::Within, 2},
        BoundCase{"xmlStartTagsInCommentsCDataAndText",
                  [] {
                      // The 1000 start tags in the comment, in the CDATA section and as escaped
                      // text are no markup, so only the outer array counts and the depth is 1.
                      return xml("<array><!--" + QByteArray("<array>").repeated(1000) + "--><string><![CDATA[" +
                                 QByteArray("<dict>").repeated(1000) + "]]></string><string>" +
                                 QByteArray("&lt;array>").repeated(1000) + "</string></array>");
                  },
                  PlistBound::Within, 1},
        // End tags that libplist does not read as markup close nothing.
        BoundCase{"xmlEndTagsInComments",
                  [] { return xml(QByteArray("<array><!--</array>-->").repeated(600) + "<true/>" +
                                  QByteArray("</array>").repeated(600)); },
                  PlistBound::TooDeep},
        BoundCase{"xmlEndTagsInQuotes",
                  [] { return xml(QByteArray("<array x=\"</array>\">").repeated(600) +
                                  QByteArray("</array>").repeated(600)); },
                  PlistBound::TooDeep},
        BoundCase{"xmlEndTagsInADocumentType",
                  [] {
                      // The 600 end tags sit in the document type's internal subset, before the
                      // plist element, so they close none of the 600 arrays that follow, which
                      // stay too deep.
                      return "<!DOCTYPE plist [" + QByteArray("</array>").repeated(600) + "]>" +
                             xml(QByteArray("<array>").repeated(600) + QByteArray("</array>").repeated(600));
                  },
                  PlistBound::TooDeep}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
