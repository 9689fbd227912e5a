#include "HostilePlists.h"

#include "CFType.h"

#include <QList>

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
            appendMarker(out, o.data ? 0x4 : 0x5, quint64(o.string.size()));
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

QList<QByteArray> tableEdgePlists() {
    QList<QByteArray> out;
    for (const int kind : {0x4, 0x5, 0x6, 0xA, 0xC, 0xD}) {
        for (const int offsetWidth : {1, 2}) {
            // Object 1, the root, ends right at the table; object 0 is never
            // read, its entry only the table's first byte.
            for (const uchar tableStart : {0x10, 0x13, 0x08}) {
                // After the marker: a count integer of 1 to 8 bytes that
                // asks for more than is left, or a count in the marker of 1
                // to 14, with the bytes that fit before the table.
                QList<std::pair<int, QByteArray>> shapes;
                for (const int widthLog : {0, 1, 2, 3})
                    shapes.append({0x0F, char(0x10 | widthLog) + QByteArray(1 << widthLog, '\x7F')});
                for (const int count : {1, 2, 7, 14})
                    shapes.append({count, QByteArray(2 * count, '\x01')});
                for (const auto& [nibble, after] : shapes) {
                    for (qsizetype before = 0; before <= qMin<qsizetype>(after.size(), 9); ++before) {
                        QByteArray list = "bplist00";
                        list.append(char(kind << 4 | nibble));
                        list.append(after.left(before));
                        const quint64 table = quint64(list.size());
                        QByteArray entries;
                        entries.append(char(tableStart));
                        if (offsetWidth == 2)
                            entries.append(char(0x00));
                        appendBigEndian(entries, 8, offsetWidth);
                        list += entries;
                        list += QByteArray(6, '\0');
                        list.append(char(offsetWidth));
                        list.append(char(1));  // reference width
                        appendBigEndian(list, 2, 8);
                        appendBigEndian(list, 1, 8);
                        appendBigEndian(list, table, 8);
                        out << list;
                    }
                }
            }
        }
    }
    return out;
}

QByteArray nestedXmlPlist(int depth, PlistContainer kind) {
    const bool dictionary = kind == PlistContainer::Dictionary;
    const QByteArray open = dictionary ? "<dict><key>k</key>" : "<array>";
    const QByteArray close = dictionary ? "</dict>" : "</array>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + open.repeated(depth - 1) +
           "<array/>" + close.repeated(depth - 1) + "</plist>\n";
}

namespace {

// An XML list of levels arrays that a processing instruction's "?>" hides
// from a reader that ends the instruction at the first "?>" after "<?".
QByteArray arraysInAnInstruction(int levels) {
    return "<?>" + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels) + "?>";
}

// ... that quotes in the text of booleans hide from a reader that skips quoted runs.
QByteArray arraysBetweenQuotedBooleans(int levels) {
    return "<array><true>\"</true>" + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels) +
           "<string>\"</string></array>";
}

// ... whose tag names end in a NUL, which a reader that copies names as C strings drops.
QByteArray arraysNamedWithANul(int levels) {
    return QByteArray("<array\0>", 8).repeated(levels) + QByteArray("</array\0>", 9).repeated(levels);
}

// levels arrays each referencing the next twice, the last one referencing
// bottom (an object placed after them), then the given objects.
QList<BinaryObject> doublingLevels(int levels, quint64 first, const QList<BinaryObject>& below) {
    QList<BinaryObject> objects;
    for (int i = 0; i < levels; ++i) {
        const quint64 next = first + quint64(i) + 1;
        objects << BinaryObject{PlistContainer::Array, {next, next}, {}};
    }
    return objects + below;
}

// 16 KB of data under 16 levels of doubled references: a gigabyte once unfolded.
QByteArray sharedDataFanOut() {
    return binaryPlist(doublingLevels(16, 0, {BinaryObject{{}, {}, QByteArray(16 * 1024, 'd'), true}}));
}

// A 480-deep chain over 23 doubled levels, padded by data nothing references
// (to 1 MB: within what a measure per byte allows, 16 million values).
QByteArray chainOverDoubledLevels(qsizetype padding) {
    QList<BinaryObject> objects;
    for (quint64 i = 0; i < 480; ++i)
        objects << BinaryObject{PlistContainer::Array, {i + 1}, {}};
    objects += doublingLevels(23, 480, {BinaryObject{{}, {}, "leaf"}});
    objects << BinaryObject{{}, {}, QByteArray(padding, 'p'), true};
    return binaryPlist(objects);
}

// Arrays whose references run on to the offset table, across the headers of
// every array after them and a tail of references to one true value: the
// root references each of them, and each reads at least half the tail.
QByteArray overlappingReferenceRuns(quint64 tail) {
    constexpr int kArrays = 4000;
    constexpr quint64 kFirstArray = 0x1000, kObjects = 0xB000;
    QByteArray out("bplist00");
    out += char(0x09);  // object 0, and every index no array takes: true
    const auto appendArrayHeader = [&out](quint64 count) {
        out += char(0xAF);
        out += char(0x12);  // a 4-byte count follows
        appendBigEndian(out, count, 4);
    };
    const auto rootAt = quint64(out.size());
    appendArrayHeader(kArrays);
    for (int i = 0; i < kArrays; ++i)
        appendBigEndian(out, kFirstArray + quint64(i), 2);
    const auto firstArrayAt = quint64(out.size());
    const quint64 table = firstArrayAt + 6 * kArrays + tail;
    for (int i = 0; i < kArrays; ++i)
        appendArrayHeader((table - quint64(out.size()) - 6) / 2);
    out += QByteArray(qsizetype(tail), '\0');  // references to object 0
    for (quint64 index = 0; index < kObjects; ++index) {
        const bool isArray = index >= kFirstArray && index < kFirstArray + kArrays;
        appendBigEndian(out, index == 1 ? rootAt : isArray ? firstArrayAt + 6 * (index - kFirstArray) : 8, 3);
    }
    out.append(QByteArray(6, '\0'));
    out.append(char(3));
    out.append(char(2));
    appendBigEndian(out, kObjects, 8);
    appendBigEndian(out, 1, 8);
    appendBigEndian(out, table, 8);
    return out;
}

// Key i of a dictionary whose keys libplist's table files in one bucket: its
// decimal digits and three letters that bring libplist's hash of it (djb2,
// the low 12 bits) to 0.
QByteArray keyInBucketZero(int i) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const auto isLetter = [](quint32 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const QByteArray digits = QByteArray::number(i);
    quint32 hash = 5381;
    for (const char c : digits)
        hash = hash * 33 + quint32(c);
    for (const char a : QByteArrayView(kLetters))
        for (const char b : QByteArrayView(kLetters)) {
            const quint32 last = (4096 - ((hash * 33 + quint32(a)) * 33 + quint32(b)) * 33 % 4096) % 4096;
            if (isLetter(last))
                return digits + a + b + char(last);
        }
    std::abort();  // some pair of letters always leaves a letter to end on
}

// A dictionary of keys, each holding the string "v", as XML.
QByteArray xmlDictionary(const QList<QByteArray>& keys) {
    QByteArray out = "<plist><dict>";
    for (const QByteArray& k : keys)
        out += "<key>" + k + "</key><string>v</string>";
    return out + "</dict></plist>";
}

// ... as a binary list: the dictionary, its keys, one "v" for every value.
QByteArray binaryDictionary(const QList<QByteArray>& keys) {
    const auto v = quint64(1 + keys.size());
    QList<quint64> refs;
    QList<BinaryObject> objects{{}};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        refs << quint64(1 + i);
        objects << BinaryObject{{}, {}, keys[i]};
    }
    refs += QList<quint64>(keys.size(), v);
    objects[0] = {PlistContainer::Dictionary, refs, {}};
    objects << BinaryObject{{}, {}, "v"};
    return binaryPlist(objects);
}

QList<QByteArray> distinctKeys(int count) {
    QList<QByteArray> keys;
    for (int i = 0; i < count; ++i)
        keys << "key " + QByteArray::number(i);
    return keys;
}

QList<QByteArray> keysInBucketZero(int count) {
    QList<QByteArray> keys;
    for (int i = 0; i < count; ++i)
        keys << keyInBucketZero(i);
    return keys;
}

// count distinct keys, then the last of them again count times.
QList<QByteArray> lastKeyRepeated(int count) {
    QList<QByteArray> keys;
    for (int i = 0; i < count; ++i)
        keys << "k" + QByteArray::number(i);
    for (int i = 0; i < count; ++i)
        keys << keys[count - 1];
    return keys;
}

// before, then attribute names a0, a1, ... each followed by rest, then after.
QByteArray manyAttributes(const char* before, const char* rest, const char* after, int count) {
    QByteArray out = before;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + rest;
    return out + after;
}

// An array referencing one dictionary of 250 keys count times.
QByteArray dictionariesOf250Keys(int count) {
    QList<BinaryObject> objects{{PlistContainer::Array, QList<quint64>(count, 1), {}}, {}};
    QList<quint64> refs;
    for (int i = 0; i < 250; ++i) {
        refs << quint64(objects.size());
        objects << BinaryObject{{}, {}, "key " + QByteArray::number(i)};
    }
    refs += QList<quint64>(250, quint64(objects.size()));
    objects[1] = {PlistContainer::Dictionary, refs, {}};
    objects << BinaryObject{{}, {}, "v"};
    return binaryPlist(objects);
}

// A binary list of about bytes whose offset table names one `false` as
// every object, with 1-byte offsets: the top object is the first.
QByteArray falseNamedByEveryEntry(qsizetype bytes) {
    const qsizetype objects = bytes - 8 - 1 - 32;
    QByteArray out = "bplist00";
    out.append(char(0x08));
    out.append(QByteArray(objects, char(8)));
    out.append(QByteArray(6, '\0'));
    out.append(char(1));  // offset width
    out.append(char(1));  // reference width
    appendBigEndian(out, quint64(objects), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, 9, 8);
    return out;
}

// A binary list whose offset table names one object of one marker byte
// (`false`, an empty array) as every object but the first, an array that
// references each of the others once: more of them than the tree may hold.
QByteArray namedByEveryEntryReferencedOnce(char marker) {
    constexpr quint64 kObjects = 2'000'000, kCount = kMaxPlistValues + 1;
    QByteArray out = "bplist00";
    out.append(marker);
    out.append(char(0xAF));
    out.append(char(0x12));  // a 4-byte count follows
    appendBigEndian(out, kCount, 4);
    for (quint64 i = 1; i <= kCount; ++i)
        appendBigEndian(out, i, 3);
    const auto table = quint64(out.size());
    out.append(char(9));
    out.append(QByteArray(qsizetype(kObjects - 1), char(8)));
    out.append(QByteArray(6, '\0'));
    out.append(char(1));  // offset width
    out.append(char(3));  // reference width
    appendBigEndian(out, kObjects, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
}

}  // namespace

QList<HostileCase> hostileCases() {
    constexpr int kLevels = 200000;
    return {
        {"xmlArraysInAnInstruction", [] { return arraysInAnInstruction(kLevels); }},
        {"xmlArraysBetweenQuotedBooleans", [] { return arraysBetweenQuotedBooleans(kLevels); }},
        {"xmlArraysNamedWithANul", [] { return arraysNamedWithANul(kLevels); }},
        {"xmlNestedTooDeep", [] { return nestedXmlPlist(100000, PlistContainer::Dictionary); }, PlistBound::TooDeep},
        {"binaryNestedTooDeep", [] { return chainedBinaryPlist(100000); }, PlistBound::TooDeep},
        {"binarySharedDataFanOut", sharedDataFanOut, PlistBound::TooManyValues},
        {"binaryOverlappingReferenceRuns", [] { return overlappingReferenceRuns(64 * 1024); },
         PlistBound::TooManyValues},
        {"binaryChainOverDoubledLevels", [] { return chainOverDoubledLevels(1 << 20); }, PlistBound::TooManyValues},
        {"binaryHoldsItself", [] { return binaryPlist({{PlistContainer::Array, {0}, {}}}); }, PlistBound::Circular},
        // Each container referenced 14 times by the one above: 211 values.
        {"binarySharedWithinTheBounds", [] { return chainedBinaryPlist(3, PlistContainer::Array, 14); },
         PlistBound::Within, true},
        // Dictionaries that libplist files keys into slowly: 8192 keys in one
        // bucket of its table, a key repeated 8192 times after 8191 others,
        // 2000 dictionaries of 250 keys (compared one by one); and half a
        // million distinct keys, which the bound on values just holds.
        {"xmlKeysInOneBucket", [] { return xmlDictionary(keysInBucketZero(8192)); }, PlistBound::Within, true},
        {"binaryKeysInOneBucket", [] { return binaryDictionary(keysInBucketZero(8192)); }, PlistBound::Within, true},
        {"xmlLastKeyRepeated", [] { return xmlDictionary(lastKeyRepeated(8192)); }, PlistBound::Within, true},
        {"binaryLastKeyRepeated", [] { return binaryDictionary(lastKeyRepeated(8192)); }, PlistBound::Within, true},
        {"binaryDictionariesOf250Keys", [] { return dictionariesOf250Keys(2000); }, PlistBound::Within, true},
        {"xmlHalfAMillionKeys", [] { return xmlDictionary(distinctKeys(500000)); }, PlistBound::Within, true},
        {"binaryHalfAMillionKeys", [] { return binaryDictionary(distinctKeys(500000)); }, PlistBound::Within, true},
        // Tags that QXmlStreamReader reads in time quadratic in their
        // attributes: 20,000 on one element, or declared in the document type.
        {"xmlAttributes", [] { return manyAttributes("<plist", "=\"\"", "><true/></plist>", 20000); }},
        {"xmlAttributeDeclarations",
         [] { return manyAttributes("<!DOCTYPE plist [<!ATTLIST plist", " CDATA \"\"", ">]><plist><true/></plist>",
                                    20000); },
         PlistBound::Within, true},
        // Text that a reader fed in parts scanned again at every part: a 16 MB
        // comment or CDATA section. And the largest values within the bounds:
        // a 100 MB string, 50 MB of base64 data.
        {"xmlLongComment", [] { return "<plist><!--" + QByteArray(16 << 20, 'c') + "--><true/></plist>"; },
         PlistBound::Within, true},
        {"xmlLongCData",
         [] { return "<plist><string><![CDATA[" + QByteArray(16 << 20, 'c') + "]]></string></plist>"; },
         PlistBound::Within, true},
        {"xmlString100MB", [] { return "<plist><string>" + QByteArray(100 << 20, 's') + "</string></plist>"; },
         PlistBound::Within, true},
        {"binaryFalseNamedByEveryEntry", [] { return falseNamedByEveryEntry(8 << 20); }, PlistBound::Within, true},
        {"binaryFalseNamedByEveryEntryReferencedOnce", [] { return namedByEveryEntryReferencedOnce(0x08); },
         PlistBound::TooLarge},
        {"binaryEmptyArrayNamedByEveryEntryReferencedOnce", [] { return namedByEveryEntryReferencedOnce(0xA0); },
         PlistBound::TooLarge},
        // ... and a string past them, which nothing may build.
        {"xmlString200MB", [] { return "<plist><string>" + QByteArray(200 << 20, 's') + "</string></plist>"; },
         PlistBound::TooLarge},
        {"xmlData50MB", [] { return "<plist><data>" + QByteArray(50 << 20, 'A') + "</data></plist>"; },
         PlistBound::Within, true},
        // The smallest documents, shorter than a binary list's header.
        {"xmlTrueAlone", [] { return QByteArray("<true/>"); }, PlistBound::Within, true},
        {"xmlEmptyDictionaryAlone", [] { return QByteArray("<dict/>"); }, PlistBound::Within, true},
    };
}

QList<HostileCase> hostileCasesNear(qsizetype bytes) {
    const qsizetype room = bytes - 256 * 1024;  // for what each form holds besides its bulk
    return {
        {"xmlArraysInAnInstruction", [=] { return arraysInAnInstruction(int(room / 15)); }},
        {"xmlArraysBetweenQuotedBooleans", [=] { return arraysBetweenQuotedBooleans(int(room / 15)); }},
        {"xmlArraysNamedWithANul", [=] { return arraysNamedWithANul(int(room / 17)); }},
        {"xmlNestedTooDeep", [=] { return nestedXmlPlist(int(room / 25), PlistContainer::Dictionary); },
         PlistBound::TooDeep},
        {"xmlValues", [=] { return "<array>" + QByteArray("<true/>").repeated(room / 7) + "</array>"; },
         PlistBound::TooLarge},
        {"xmlAttributes", [=] { return manyAttributes("<plist", "=\"\"", "><true/></plist>", int(room / 12)); }},
        {"xmlAttributeDeclarations",
         [=] {
             return manyAttributes("<!DOCTYPE plist [<!ATTLIST plist", " CDATA \"\"", ">]><plist><true/></plist>",
                                   int(room / 18));
         },
         PlistBound::Within, true},
        {"binaryOverlappingReferenceRuns", [=] { return overlappingReferenceRuns(quint64(room)); },
         PlistBound::TooManyValues},
        {"binaryChainOverDoubledLevels", [=] { return chainOverDoubledLevels(room); }, PlistBound::TooManyValues},
        // Within the bounds: the most data a list of this size holds, as text
        // and as one object referenced twice.
        {"xmlData", [=] { return "<plist><data>" + QByteArray(room, 'A') + "</data></plist>"; }, PlistBound::Within,
         true},
        {"binaryDataTwice",
         [=] { return binaryPlist({{PlistContainer::Array, {1, 1}, {}}, {{}, {}, QByteArray(room, 'd'), true}}); },
         PlistBound::Within, true},
        // An offset table that names millions of objects, all one `false`,
        // which alone the tree holds.
        {"binaryFalseNamedByEveryEntry", [=] { return falseNamedByEveryEntry(room); }, PlistBound::Within, true},
    };
}

PlistTreeShape plistTreeShape(const CFType& root) {
    PlistTreeShape shape;
    if (root.isEmpty())
        return shape;
    const auto containerDepth = [](const PlistValue* v, int above) { return above + (v->isContainer() ? 1 : 0); };
    QList<std::pair<const PlistValue*, int>> pending{{root.ref(), containerDepth(root.ref(), 0)}};
    while (!pending.isEmpty()) {
        const auto [value, depth] = pending.takeLast();
        shape.depth = std::max(shape.depth, depth);
        ++shape.values;
        for (qsizetype i = 0; i < value->count(); ++i) {
            if (value->kind() == PlistKind::Dictionary)
                ++shape.values;  // its key
            pending.append({value->at(i), containerDepth(value->at(i), depth)});
        }
    }
    return shape;
}
