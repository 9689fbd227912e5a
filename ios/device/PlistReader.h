#pragma once
// The one reader of property lists from outside: device replies, backup
// folders, message blobs, pairing records. It reads both formats itself in
// one walk over the bytes, without recursion and within the bounds of
// PlistBounds.h, into the program's own tree (PlistValue.h): a binary list
// ("bplist00" and at least 9 bytes) the way libplist 2.2 reads one, any other
// bytes as XML by a tokenizer of its own (XmlPlistReader.h). The tree is the
// one libplist builds of the same list, but that strings and keys end at
// their first NUL and of two equal keys of one dictionary the later value
// stands in the earlier place.
#include "PlistBounds.h"
#include "PlistValue.h"

#include <QByteArrayView>
#include <QString>

struct PlistRead {
    PlistRef tree;  // the root; null when refused
    PlistBound refused = PlistBound::Within;  // Within with a null tree: no property list
    qsizetype offset = 0;  // of a refused list: the byte where reading stopped
    QString reason;        // ... and why, for the log
    quint64 values = 0;   // values met, keys counted, shared parts each time
    int depth = 0;        // containers on the deepest path met
};

// Never throws: running out of memory is the refusal OutOfMemory.
PlistRead readPlist(QByteArrayView bytes);

// The tree of the property list in bytes; null when the bytes are no property
// list or a bound refuses them, which refused (when given) then names. A
// refusal of bytes that are not empty goes to the log with its reason and
// with source, which says where the list came from (a device service, a
// file's path).
PlistRef plistParsed(QByteArrayView bytes, const QString& source, PlistBound* refused = nullptr);

// Whether a list of size bytes, a file's before it is read, is past the
// bounds: more bytes than a tree may hold (TooLarge), which a reader refuses
// before it takes memory for them. A refusal goes to the log as
// plistParsed's do, with source.
PlistBound plistSizeBound(qint64 size, const QString& source);
