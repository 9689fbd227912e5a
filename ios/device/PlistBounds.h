#pragma once
// Every property list that comes from a device, a backup folder or a pairing
// record is read through plistParsed, which measures its bytes before
// libplist builds a tree of them. libplist's writer, its freeing and this
// program's own readers recurse once per nesting level, and its binary reader
// also recurses once per level and builds an object anew each time it is
// referenced: a reply nested a hundred thousand levels deep overflows the
// stack, and a few hundred bytes whose containers each reference the next one
// twice unfold into billions of values.
#include <QByteArray>
#include <QString>

// Containers (arrays, sets, dictionaries) on one path from the root. Real
// replies and manifests nest a handful.
inline constexpr int kMaxPlistDepth = 512;
// Values of the tree libplist builds of a binary list, each key counted: at
// most this many per byte of the list, and never more than kMaxPlistValues. A
// real list references each container once and so holds fewer values than
// bytes.
inline constexpr quint32 kPlistValuesPerByte = 16;
inline constexpr quint32 kMaxPlistValues = 1u << 24;

enum class PlistBound {
    Within,         // also bytes that are no property list: libplist refuses those itself
    TooDeep,        // nested deeper than kMaxPlistDepth
    TooManyValues,  // a binary list whose shared containers unfold past its share of values
    Circular,       // a binary list whose container holds itself: libplist refuses it, after recursing
};

// One pass over bytes, binary when they begin "bplist00", else XML, without
// recursion. A binary list is walked from its top object through its object
// references, each object measured once; an XML list's <array> and <dict>
// start tags are counted against their end tags, self-closed ones, comments,
// CDATA sections, processing instructions, a document type and the text of
// value elements left out. maxDepth (1 to kMaxPlistDepth) stands for
// kMaxPlistDepth where a test needs a nearer limit.
PlistBound plistBound(const QByteArray& bytes, int maxDepth = kMaxPlistDepth);

// The user's text for a refusal; empty for Within.
QString plistBoundText(PlistBound bound);

// The tree (plist_t) of the property list in bytes, of either format, cut
// clean of NULs (plistCleaned); null when the bytes are no property list or
// plistBound refuses them. The caller owns the tree.
void* plistParsed(const QByteArray& bytes);
