// Fuzz target: outside bytes read as a framed device message and as a
// property list through both value wrappers, every value read back. The
// bytes also shape two lists, one XML and one binary, of containers and
// references that nest, share and hide markup, which probe the property-list
// reader: whatever it builds of them stays within the bounds.
#include "BufferConnection.h"
#include "CFType.h"
#include "HostilePlists.h"
#include "PlistNode.h"
#include "PlistReader.h"
#include "mobiledevice_socket.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

void walk(const CFType& v, int depth) {
    if (depth > 32)
        return;
    (void)v.toDisplayString();
    (void)v.toPlistData(CFType::XmlFormat);
    for (const CFType& key : v.keys())
        walk(v.valueForKey(key), depth + 1);
    for (int i = 0; i < v.arrayCount(); ++i)
        walk(v.at(i), depth + 1);
}

void walk(const PlistNode& v, int depth) {
    if (depth > 32)
        return;
    (void)v.toString();
    (void)v.toByteArray();
    (void)v.toDateTime();
    const QMap<QString, PlistNode> map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        walk(it.value(), depth + 1);
    for (int i = 0; i < v.arraySize(); ++i)
        walk(v.at(i), depth + 1);
}

// Bytes of the input that shape a probe.
constexpr qsizetype kProbeBytes = 64;

// Pieces of XML that may hide or fake nesting from a reader that counts tags.
const char* const kXmlPieces[] = {
    "<array>", "</array>", "<dict><key>k</key>", "</dict>", "<array/>", "<dict/>", "<true/>", "<key>k</key>",
    "<!--</array>-->", "<!--", "-->", "<![CDATA[</array>]]>", "<string><![CDATA[</dict>]]></string>",
    "<string>\"</string>", "<true>\"</array>\"</true>", "<?x \"?></array>\"?>", "<!DOCTYPE x [</array>]>",
    "<array x=\"</array>\">", "<array x=\"</array>\"/>", "<array >", "</array >", "<array/ >", "<plist>",
    "</plist>", "\"", "<", ">", "/>",
};

// XML of the pieces the bytes pick, every container they open closed at the end.
QByteArray xmlShapedBy(const QByteArray& bytes) {
    QByteArray out = "<plist>";
    QList<QByteArray> open;
    for (const char c : bytes) {
        const QByteArray piece = kXmlPieces[uchar(c) % std::size(kXmlPieces)];
        out += piece;
        if (piece == "<array>" || piece == "<array >" || piece.startsWith("<array x=\"</array>\">"))
            open << "</array>";
        else if (piece.startsWith("<dict>"))
            open << "</dict>";
        else if (!open.isEmpty() && piece.startsWith(open.last().left(5)) && piece.startsWith("</"))
            open.removeLast();
    }
    while (!open.isEmpty())
        out += open.takeLast();
    return out + "</plist>";
}

// A binary list of objects the bytes shape, two bytes each: a container (its
// kind, its references into the objects) or a string.
QByteArray binaryShapedBy(const QByteArray& bytes) {
    QList<BinaryObject> objects;
    const auto count = quint64(bytes.size() / 2 + 1);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto kind = uchar(bytes[i]), spread = uchar(bytes[i + 1]);
        if (kind % 4 == 3) {
            objects << BinaryObject{{}, {}, "k"};
            continue;
        }
        QList<quint64> refs;
        for (int r = 0; r < kind / 4 % 4; ++r)
            refs << (spread + quint64(r) * (kind | 1)) % count;
        objects << BinaryObject{PlistContainer(kind % 3), refs, {}};
    }
    objects << BinaryObject{};
    return binaryPlist(objects);
}

// Trees of more values are only measured: walking them, each value's subtree
// written out, is not what this target searches, and would take minutes.
constexpr quint64 kWalkedValues = 20000;

// What the reader builds stays within the bounds. False for a tree too large to walk.
bool checkBounds(const QByteArray& bytes) {
    const PlistRead read = readPlist(bytes);
    const CFType tree(read.tree);
    if (read.tree && (read.depth > kMaxPlistDepth || read.values > kMaxPlistValues))
        std::abort();
    if (read.values > kWalkedValues)
        return false;
    const PlistTreeShape shape = plistTreeShape(tree);
    if (shape.depth > kMaxPlistDepth || quint64(shape.values) > read.values)
        std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkBounds(xmlShapedBy(bytes.left(kProbeBytes)));
    checkBounds(binaryShapedBy(bytes.left(kProbeBytes)));
    if (!checkBounds(bytes))
        return 0;
    walk(CFType::fromPlistData(bytes), 0);
    walk(PlistNode::fromData(bytes), 0);
    BufferConnection connection(bytes);
    try {
        walk(mobiledevice_recmsg(connection, CFType(), 1000), 0);
    } catch (const std::runtime_error&) {
        // a short or oversized frame is a protocol error, as it should be
    }
    return 0;
}
