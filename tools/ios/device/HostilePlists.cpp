#include "HostilePlists.h"

#include "CFType.h"

#include <QList>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

namespace {

int widthFor(quint64 largest) { return largest < 0x100 ? 1 : largest < 0x10000 ? 2 : largest < 0x100000000 ? 4 : 8; }

void appendBigEndian(QByteArray& out, quint64 v, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A marker of kind (high half) and count, the count after it as an integer
// object when it does not fit the low half.
void appendMarker(QByteArray& out, int kind, quint64 count) {
    if (count < 0x0F) {
        out.append(char(kind << 4 | int(count)));
        return;
    }
    out.append(char(kind << 4 | 0x0F));
    out.append(char(0x13));  // an 8-byte integer
    appendBigEndian(out, count, 8);
}

}  // namespace

QByteArray binaryPlist(const QList<BinaryObject>& objects, quint64 top) {
    const int refWidth = widthFor(quint64(objects.size()));
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const BinaryObject& o : objects) {
        offsets << quint64(out.size());
        if (!o.string.isNull()) {
            appendMarker(out, 0x5, quint64(o.string.size()));
            out += o.string;
            continue;
        }
        const bool dictionary = o.kind == PlistContainer::Dictionary;
        const int kind = dictionary ? 0xD : o.kind == PlistContainer::Set ? 0xC : 0xA;
        appendMarker(out, kind, quint64(o.references.size()) / (dictionary ? 2 : 1));
        for (const quint64 ref : o.references)
            appendBigEndian(out, ref, refWidth);
    }
    const quint64 table = quint64(out.size());
    const int offsetWidth = widthFor(table);
    for (const quint64 at : offsets)
        appendBigEndian(out, at, offsetWidth);
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetWidth));
    out.append(char(refWidth));
    appendBigEndian(out, quint64(objects.size()), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, table, 8);
    return out;
}

QByteArray chainedBinaryPlist(int depth, PlistContainer kind, int refsPerLevel) {
    const bool dictionary = kind == PlistContainer::Dictionary;
    const auto key = quint64(depth);  // the string "k", after the containers
    QList<BinaryObject> objects;
    for (int i = 0; i + 1 < depth; ++i) {
        const auto next = quint64(i + 1);
        objects << BinaryObject{kind, dictionary ? QList<quint64>{key, next} : QList<quint64>(refsPerLevel, next), {}};
    }
    objects << BinaryObject{};
    if (dictionary)
        objects << BinaryObject{{}, {}, "k"};
    return binaryPlist(objects);
}

QByteArray nestedXmlPlist(int depth, PlistContainer kind) {
    const bool dictionary = kind == PlistContainer::Dictionary;
    const QByteArray open = dictionary ? "<dict><key>k</key>" : "<array>";
    const QByteArray close = dictionary ? "</dict>" : "</array>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + open.repeated(depth - 1) +
           "<array/>" + close.repeated(depth - 1) + "</plist>\n";
}

PlistTreeShape plistTreeShape(const CFType& root) {
    PlistTreeShape shape;
    if (root.isEmpty())
        return shape;
    const auto containerDepth = [](plist_t n, int above) {
        const plist_type t = plist_get_node_type(n);
        return above + (t == PLIST_ARRAY || t == PLIST_DICT ? 1 : 0);
    };
    QList<std::pair<plist_t, int>> pending{{root.ref(), containerDepth(root.ref(), 0)}};
    while (!pending.isEmpty()) {
        const auto [node, depth] = pending.takeLast();
        shape.depth = std::max(shape.depth, depth);
        ++shape.values;
        if (plist_get_node_type(node) == PLIST_ARRAY) {
            for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i) {
                plist_t child = plist_array_get_item(node, i);
                pending.append({child, containerDepth(child, depth)});
            }
        } else if (plist_get_node_type(node) == PLIST_DICT) {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (plist_t child = nullptr;; child = nullptr) {
                plist_dict_next_item(node, it, nullptr, &child);
                if (!child)
                    break;
                ++shape.values;  // its key
                pending.append({child, containerDepth(child, depth)});
            }
            free(it);
        }
    }
    return shape;
}
