#pragma once
// The one reader of property lists from outside: device replies, backup
// folders, message blobs, pairing records. It reads both formats itself,
// without recursion, within the bounds of PlistBounds.h, and builds the tree
// that libplist 2.2 builds of the same list (libplist only frees, walks and
// writes it): a binary list ("bplist00") the way libplist reads one, an XML
// list through QXmlStreamReader, which must find it well-formed and shaped as
// a property list (XmlPlistReader.h). Strings and keys end at their first NUL,
// as libplist's copy and write of them would read past their buffer, and of
// two equal keys of one dictionary the later value wins in the earlier place.
// Bytes shorter than 8 are no property list, as for libplist.
#include "PlistBounds.h"

#include <QByteArray>

struct PlistRead {
    void* tree = nullptr;  // the root (plist_t), owned by the caller; null when refused
    PlistBound refused = PlistBound::Within;  // Within with a null tree: no property list
    quint64 values = 0;   // values met, keys counted, shared parts each time
    int depth = 0;        // containers on the deepest path met
};

PlistRead readPlist(const QByteArray& bytes);

// The tree of the property list in bytes, owned by the caller; null when the
// bytes are no property list or a bound refuses them, which refused (when
// given) then names.
void* plistParsed(const QByteArray& bytes, PlistBound* refused = nullptr);
