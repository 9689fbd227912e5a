/*
 * Splits a bplist00 binary property list into editable pieces and writes it back. The bytes
 * between the header and the offset table become runs, one starting at the header's end and one at
 * each object offset. Each offset-table entry points either to a run or, when it lies outside the
 * object area, keeps its raw value. Since encode recomputes offsets from run sizes, runs can be
 * moved, removed or resized and the table follows. The reference methods rewrite the object
 * indices inside array, set and dictionary runs and the root, while skew fields and fitOffsets
 * shape the trailer encode writes.
 */
#include "BinaryPlistLayout.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kHeader = 8, kTrailer = 32;

// The last eight of width bytes at p, big-endian.
quint64 bigEndian(const uchar* p, qsizetype width) {
    // A wider field is cut to its last eight bytes, e.g. width 16 reads bytes 8 to 15; a narrower
    // one is zero-extended.
    if (width > 8) {
        p += width - 8;
        width = 8;
    }
    quint64 v = 0;
    for (qsizetype i = 0; i < width; ++i)
        v = v << 8 | p[i];
    return v;
}

void appendBigEndian(QByteArray& out, quint64 v, int width) {
    // Widths over eight are padded at the front with zero bytes, since a quint64 holds only eight.
    for (int i = width - 1; i >= 0; --i)
        out.append(char(i < 8 ? v >> (8 * i) & 0xFF : 0));
}

// The fewest bytes that hold v, at least one: 255 needs 1, 300 needs 2.
int bytesFor(quint64 v) {
    int width = 1;
    while (width < 8 && v >> (8 * width) != 0)
        ++width;
    return width;
}

}  // namespace

// Kinds whose low nibble is a length (data, ASCII and UTF-16 strings) or an element count (array,
// set, dictionary).
bool isCountedKind(int kind) {
    return kind == 0x4 || kind == 0x5 || kind == 0x6 || isContainerKind(kind);
}

bool isContainerKind(int kind) { return kind == 0xA || kind == 0xC || kind == 0xD; }

// The marker's high nibble is the kind and its low nibble the count; on a counted kind, 0xF means
// an int object follows holding the count in 2^n bytes. countWidth -1 flags a missing or cut-off
// count, and a cut-off one makes size the whole object.
BinaryObjectHead headOf(QByteArrayView object) {
    BinaryObjectHead head;
    if (object.isEmpty())
        return head;
    const auto* p = reinterpret_cast<const uchar*>(object.data());
    head.kind = p[0] >> 4;
    head.count = p[0] & 0x0F;
    head.size = 1;
    if (!isCountedKind(head.kind) || head.count != 0x0F)
        return head;
    head.count = 0;
    head.countWidth = -1;
    if (object.size() < 2 || p[1] >> 4 != 0x1)
        return head;
    // Example: a second byte 0x11 gives 2^1 = 2 count bytes, so size becomes 4.
    const qsizetype width = qsizetype(1) << (p[1] & 0x0F);
    if (object.size() < 2 + width) {
        head.size = object.size();
        return head;
    }
    head.countWidth = int(width);
    head.count = bigEndian(p + 2, width);
    head.size = 2 + width;
    return head;
}

QByteArray headBytes(int kind, quint64 count, int countWidth) {
    QByteArray out;
    // Counts below 0x0F fit in the marker unless a width is forced, because 0x0F itself signals
    // the following int.
    if (countWidth == 0 && count < 0x0F) {
        out.append(char(kind << 4 | int(count)));
        return out;
    }
    int width = countWidth;
    // Widths step 1, 2, 4, 8: a count of 300 takes 2 bytes, 70000 takes 4.
    if (width == 0)
        for (width = 1; width < 8 && count >> (8 * width) != 0;)
            width *= 2;
    // A forced width that is not a power of two is rounded up, e.g. 3 writes 4 bytes.
    int log2 = 0;
    while ((1 << log2) < width)
        ++log2;
    out.append(char(kind << 4 | 0x0F));
    out.append(char(0x10 | log2));
    appendBigEndian(out, count, 1 << log2);
    return out;
}

// Fails on input shorter than header plus trailer, a wrong magic, or more than maxObjects entries;
// otherwise it resets out, and trailer widths outside 1..8 fall back to 1.
bool BinaryPlistLayout::decode(QByteArrayView bytes, BinaryPlistLayout& out, qsizetype maxObjects) {
    const auto size = quint64(bytes.size());
    if (size < kHeader + kTrailer || !bytes.startsWith("bplist00"))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* trailer = p + size - kTrailer;
    out = BinaryPlistLayout();
    out.offsetWidth = trailer[6] >= 1 && trailer[6] <= 8 ? trailer[6] : 1;
    out.refWidth = trailer[7] >= 1 && trailer[7] <= 8 ? trailer[7] : 1;
    out.root = bigEndian(trailer + 16, 8);
    quint64 objects = bigEndian(trailer + 8, 8);
    quint64 table = bigEndian(trailer + 24, 8);
    const quint64 tableEnd = size - kTrailer;
    const auto width = quint64(out.offsetWidth);
    // A table that does not fit is taken to end at the trailer.
    if (table < kHeader || table > tableEnd)
        table = tableEnd - std::min(objects, (tableEnd - kHeader) / width) * width;
    objects = std::min(objects, (tableEnd - table) / width);
    if (objects > quint64(maxObjects))
        return false;

    QList<quint64> offsets;
    for (quint64 i = 0; i < objects; ++i)
        offsets << bigEndian(p + table + i * width, qsizetype(width));
    // Runs begin at the header's end and at every offset within the objects.
    std::vector<quint64> starts{kHeader};
    for (const quint64 at : offsets)
        if (at >= kHeader && at < table)
            starts.push_back(at);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // starts always holds the header end, so back() exists; all other starts lie below the table,
    // so this drops only a table that begins at the header.
    if (starts.back() >= table)
        starts.pop_back();  // no objects at all
    for (size_t i = 0; i < starts.size(); ++i) {
        const quint64 end = i + 1 < starts.size() ? starts[i + 1] : table;
        out.runs << QByteArray(bytes.data() + starts[i], qsizetype(end - starts[i]));
    }
    for (const quint64 at : offsets) {
        Entry e;
        if (at >= kHeader && at < table)
            e.run = std::lower_bound(starts.begin(), starts.end(), at) - starts.begin();
        else
            e.raw = at;
        out.entries << e;
    }
    return true;
}

std::vector<quint64> BinaryPlistLayout::offsets() const {
    std::vector<quint64> at;
    at.reserve(size_t(runs.size()));
    // A run's offset is the header size plus the sizes of the runs before it; entries without a
    // valid run keep their raw value.
    quint64 next = kHeader;
    for (const QByteArray& run : runs) {
        at.push_back(next);
        next += quint64(run.size());
    }
    std::vector<quint64> out;
    out.reserve(size_t(entries.size()));
    for (const Entry& e : entries)
        out.push_back(e.run >= 0 && e.run < runs.size() ? at[size_t(e.run)] : e.raw);
    return out;
}

int BinaryPlistLayout::tableWidth(const std::vector<quint64>& offsets) const {
    // Without fitOffsets the decoded width is kept; with it, the width grows to fit the largest
    // offset but never drops below offsetWidth.
    if (!fitOffsets || offsets.empty())
        return offsetWidth;
    return std::max(offsetWidth, bytesFor(*std::max_element(offsets.begin(), offsets.end())));
}

int BinaryPlistLayout::tableWidth() const { return tableWidth(offsets()); }

QByteArray BinaryPlistLayout::encode() const {
    const std::vector<quint64> at = offsets();
    const int width = tableWidth(at);
    QByteArray out("bplist00");
    for (const QByteArray& run : runs)
        out += run;
    // The table follows the last run; tableSkew changes only the value written to the trailer, not
    // where the table is.
    const auto table = quint64(out.size());
    out.reserve(out.size() + entries.size() * width + kTrailer);
    for (const quint64 o : at)
        appendBigEndian(out, o, width);
    // Trailer: six zero bytes, the two widths, then the object count, root index and table offset
    // as eight-byte big-endian values.
    out.append(QByteArray(6, '\0'));
    out.append(char(width));
    out.append(char(refWidth));
    appendBigEndian(out, quint64(entries.size()) + quint64(objectsSkew), 8);
    appendBigEndian(out, root, 8);
    appendBigEndian(out, table + quint64(tableSkew), 8);
    return out;
}

QList<quint64> BinaryPlistLayout::references(qsizetype run) const {
    const QByteArray& bytes = runs[run];
    const BinaryObjectHead head = headOf(bytes);
    if (!isContainerKind(head.kind) || head.countWidth < 0)
        return {};
    // A dictionary stores count keys and then count values, so it has twice the references;
    // reading stops where the run's bytes end.
    const quint64 wanted = head.kind == 0xD ? 2 * head.count : head.count;
    const quint64 fit = quint64(bytes.size() - head.size) / quint64(refWidth);
    QList<quint64> refs;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + head.size;
    for (quint64 i = 0; i < std::min(wanted, fit); ++i)
        refs << bigEndian(p + i * quint64(refWidth), refWidth);
    return refs;
}

// Uses width, or refWidth when width is 0; bytes after the old references stay, and the old
// references are measured at the current refWidth.
void BinaryPlistLayout::setReferences(qsizetype run, const QList<quint64>& refs, int width) {
    const qsizetype old = references(run).size();
    QByteArray& bytes = runs[run];
    const BinaryObjectHead head = headOf(bytes);
    QByteArray out = bytes.left(head.size);
    for (const quint64 r : refs)
        appendBigEndian(out, r, width ? width : refWidth);
    bytes = out + bytes.mid(head.size + old * refWidth);
}

void BinaryPlistLayout::setRefWidth(int width) {
    for (qsizetype i = 0; i < runs.size(); ++i)
        setReferences(i, references(i), width);
    refWidth = width;
}

void BinaryPlistLayout::moveRun(qsizetype from, qsizetype to) {
    if (from == to)
        return;
    // Entries follow the move: moving 1 to 3 sends run 1 to 3 and runs 2 and 3 down to 1 and 2.
    runs.move(from, to);
    for (Entry& e : entries) {
        if (e.run == from)
            e.run = to;
        else if (from < to && e.run > from && e.run <= to)
            --e.run;
        else if (from > to && e.run >= to && e.run < from)
            ++e.run;
    }
}

void BinaryPlistLayout::removeRun(qsizetype run) {
    // The removed run's start, summed before removal, becomes the raw offset of the entries that
    // pointed to it.
    quint64 at = kHeader;
    for (qsizetype i = 0; i < run; ++i)
        at += quint64(runs[i].size());
    runs.removeAt(run);
    for (Entry& e : entries) {
        if (e.run == run)
            e = {-1, at};
        else if (e.run > run)
            --e.run;
    }
}

void BinaryPlistLayout::mapReferences(const std::function<quint64(quint64)>& map) {
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QList<quint64> refs = references(i);
        // Runs with no references, including all non-containers, are left untouched.
        if (refs.isEmpty())
            continue;
        for (quint64& r : refs)
            r = map(r);
        setReferences(i, refs);
    }
    root = map(root);
}

void BinaryPlistLayout::insertEntryAtFront(quint64 raw) {
    // Each existing object index grows by one, so references and root shift before the new raw
    // entry takes index 0.
    mapReferences([](quint64 r) { return r + 1; });
    entries.prepend({-1, raw});
}

void BinaryPlistLayout::swapIndices(qsizetype i, qsizetype j) {
    const auto a = quint64(i), b = quint64(j);
    // References to i and j swap along with the two entries, so every reference still reaches the
    // same object.
    mapReferences([&](quint64 r) { return r == a ? b : r == b ? a : r; });
    std::swap(entries[i], entries[j]);
}
