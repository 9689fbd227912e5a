#pragma once
// Property lists made to break a reader: nested far deeper than any real one,
// small binary lists whose containers reference the next one several times,
// XML that hides its nesting from a reader that scans for tags. Binary lists
// stay compact, as each container is one reference to the next: 100,000
// levels take 900 KB.
#include "PlistBounds.h"

#include <QByteArray>
#include <QList>

#include <functional>

class CFType;

enum class PlistContainer { Array, Set, Dictionary };

// One object of a binary list: a container holding references to other
// objects (a dictionary's keys first, then its values), or an ASCII string,
// or data.
struct BinaryObject {
    PlistContainer kind = PlistContainer::Array;
    QList<quint64> references;
    QByteArray string;  // when not null, the object is this string
    bool data = false;  // ... or these bytes as data
};
// The objects written as a binary list whose top object is top.
QByteArray binaryPlist(const QList<BinaryObject>& objects, quint64 top = 0);

// A binary list of depth containers of one kind, each holding the next (a
// dictionary under the key "k", an array or set refsPerLevel times); the
// innermost holds an empty array, which counts in depth.
QByteArray chainedBinaryPlist(int depth, PlistContainer kind = PlistContainer::Array, int refsPerLevel = 1);
// Binary lists whose object of one counted kind (data, ASCII, UTF-16, array,
// set, dictionary) ends at the last bytes before the offset table, with 1- and
// 2-byte offsets: its marker the table's last neighbour or a few bytes
// before, its count in the marker or in an integer whose marker or bytes, and
// then its contents, run into the offset table or the trailer (which the
// table's first byte, an unused entry, dresses as an integer's marker or
// not). Only a few of them end in time: libplist refuses the rest.
QList<QByteArray> tableEdgePlists();
// An XML list of depth nested <array> elements, or of <dict> elements each
// holding the next under <key>k</key>, around an empty array.
QByteArray nestedXmlPlist(int depth, PlistContainer kind = PlistContainer::Array);

// The containers on the longest path of a parsed list and its count of
// values, each key counted: what a reader walks. Measured without recursion.
struct PlistTreeShape {
    int depth = 0;
    qint64 values = 0;
};
PlistTreeShape plistTreeShape(const CFType& root);

// The lists that crashed, exhausted or froze earlier readers, and what
// reading each must end in: a refusal by a bound, no property list at all,
// or a tree within the bounds.
struct HostileCase {
    const char* name;
    std::function<QByteArray()> bytes;
    PlistBound refused = PlistBound::Within;
    bool isList = false;  // when not refused: a tree comes of it
};
QList<HostileCase> hostileCases();
// The same forms, and lists within the bounds, grown to near bytes: what the
// reader must end quickly on up to the largest device message.
QList<HostileCase> hostileCasesNear(qsizetype bytes);
