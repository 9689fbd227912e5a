/*
 * Applies random structural changes to a BinaryPlistLayout in place, so the layout's encoder can
 * later recompute offsets and the trailer around them. mutate makes one to three changes through
 * changeOnce, which picks a run, entry or container with someRun, someContainer or someIndex and
 * edits runs, entries or trailer fields directly. crossOver copies runs from a second layout.
 * moveToEdge and tableBeginsWithInteger build the cases at the table's edge. Every random choice
 * comes from random_ through below and oneIn, so the same seed and the same sequence of calls give
 * the same changes.
 */
#include "BinaryPlistMutator.h"

#include <algorithm>
#include <iterator>

// run must be a valid index. The run moves first, so the head read afterwards is the moved
// object's. The marker keeps the kind with low half 0xF, so a count integer must follow, and
// countMarker announces an integer of 1 << countWidthLog2 bytes. None leaves the object whole but
// still last.
void moveToEdge(BinaryPlistLayout& list, qsizetype run, EdgeCut cut, int countWidthLog2) {
    list.moveRun(run, list.runs.size() - 1);
    QByteArray& bytes = list.runs.last();
    const BinaryObjectHead head = headOf(bytes);
    const QByteArray marker(1, char(head.kind << 4 | 0x0F));
    const QByteArray countMarker(1, char(0x10 | countWidthLog2));
    switch (cut) {
    case EdgeCut::None:
        break;
    case EdgeCut::Marker:
        bytes = marker;
        break;
    case EdgeCut::CountMarker:
        bytes = marker + countMarker;
        break;
    case EdgeCut::PartOfCount: {
        // The count's first bytes, all of them but the last (of a wide one a few).
        const QByteArray count = headBytes(head.kind, head.count, 1 << std::min(countWidthLog2, 3)).mid(2);
        bytes = marker + countMarker + count.left(std::max<qsizetype>(count.size() - 1, 0));
        break;
    }
    case EdgeCut::PartOfContents:
        // Chops half the contents, rounded up. For example, a head of 1 byte in an 8-byte run
        // leaves 7 content bytes, so 4 are chopped and 3 remain. Empty contents chop nothing.
        bytes.chop((bytes.size() - head.size + 1) / 2);
        break;
    }
}

// offsetWidth is pinned to the width encode would choose, so the raw values below land in the
// table at a known width. With width 1 there are two entries; inserting next first and then the
// marker leaves the marker at index 0 and next at index 1. Wider tables use one entry whose top
// byte is the marker. For example, width 2, log2 1 and next 5 give 0x1105. Each insertion moves
// every reference and the root up one.
void tableBeginsWithInteger(BinaryPlistLayout& list, int log2, quint8 next) {
    list.offsetWidth = list.tableWidth();
    const int width = list.offsetWidth;
    const auto marker = quint64(0x10 | log2);
    if (width == 1) {
        list.insertEntryAtFront(next);
        list.insertEntryAtFront(marker);
    } else {
        list.insertEntryAtFront(marker << 8 * (width - 1) | quint64(next) << 8 * (width - 2));
    }
}

BinaryPlistMutator::BinaryPlistMutator(unsigned seed, ByteMutator bytes) : random_(seed), bytes_(std::move(bytes)) {}

// 1 + below(3) gives one, two or three changes.
void BinaryPlistMutator::mutate(BinaryPlistLayout& list) {
    for (quint64 n = 1 + below(3); n > 0; --n)
        changeOnce(list);
}

// first is the index the first copied run's entry will get, because addRun appends entries at the
// end. One to four runs are copied, possibly the same one twice, and only the first gets
// referenced.
void BinaryPlistMutator::crossOver(BinaryPlistLayout& list, const BinaryPlistLayout& other) {
    if (other.runs.isEmpty())
        return;
    const auto first = quint64(list.entries.size());
    for (quint64 n = 1 + below(4); n > 0; --n)
        addRun(list, other.runs[qsizetype(below(quint64(other.runs.size())))]);
    reference(list, first);
}

// moveRun carries the entries with the run, so the new last entry still names it wherever it lands
// among the 0 to size-1 positions.
void BinaryPlistMutator::addRun(BinaryPlistLayout& list, const QByteArray& run) {
    list.runs << run;
    list.entries << BinaryPlistLayout::Entry{list.runs.size() - 1, 0};
    list.moveRun(list.runs.size() - 1, qsizetype(below(quint64(list.runs.size()))));
}

// When no run holds references, or one time in eight, index becomes the root. Otherwise one random
// reference slot is overwritten and written back at refWidth.
void BinaryPlistMutator::reference(BinaryPlistLayout& list, quint64 index) {
    const qsizetype container = someContainer(list);
    QList<quint64> refs = container >= 0 ? list.references(container) : QList<quint64>();
    if (refs.isEmpty() || oneIn(8)) {
        list.root = index;
        return;
    }
    refs[qsizetype(below(quint64(refs.size())))] = index;
    list.setReferences(container, refs);
}

// Four equal branches. The first picks a fixed edge value: 14 is the largest count a marker holds,
// since 15 in the low half means an integer follows, and the others sit at integer-width edges.
// The next two step up by 1 to 8 or down by 1 to min(now, 8). With now 0 the downward step wraps
// to the largest quint64. The last picks a small count below 64.
quint64 BinaryPlistMutator::someCount(quint64 now) {
    static constexpr quint64 kCounts[] = {0, 1, 2, 14, 15, 16, 0x7F, 0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFFFF,
                                          quint64(1) << 32, ~quint64(0)};
    switch (below(4)) {
    case 0:
        return kCounts[below(std::size(kCounts))];
    case 1:
        return now + 1 + below(8);
    case 2:
        return now - 1 - below(std::min<quint64>(now, 8));
    default:
        return below(64);
    }
}

// Callers need at least one run, because below(0) returns 0 and index 0 of an empty list would be
// used; changeOnce guarantees this. When counted is asked for but no counted run exists, any run
// is chosen.
qsizetype BinaryPlistMutator::someRun(const BinaryPlistLayout& list, bool counted) {
    if (counted) {
        QList<qsizetype> runs;
        for (qsizetype i = 0; i < list.runs.size(); ++i)
            if (isCountedKind(headOf(list.runs[i]).kind))
                runs << i;
        if (!runs.isEmpty())
            return runs[qsizetype(below(quint64(runs.size())))];
    }
    return qsizetype(below(quint64(list.runs.size())));
}

// Containers with a zero count hold no references and are never picked.
qsizetype BinaryPlistMutator::someContainer(const BinaryPlistLayout& list) {
    QList<qsizetype> runs;
    for (qsizetype i = 0; i < list.runs.size(); ++i)
        if (!list.references(i).isEmpty())
            runs << i;
    return runs.isEmpty() ? -1 : runs[qsizetype(below(quint64(runs.size())))];
}

// The argument calls oneIn before below, in a fixed order. The result reaches entries.size()+1, so
// a reference may name two missing indexes.
quint64 BinaryPlistMutator::someIndex(const BinaryPlistLayout& list) {
    // Now and then one past the objects.
    return below(quint64(list.entries.size()) + (oneIn(8) ? 2 : 0));
}

// Cases 4 and 5 share the counted kinds, making them twice as likely as each other case. The
// integer case writes 1 << n bytes for n from 0 to 4, and contents of the counted kinds stop at 64
// units, so larger counts promise more than follows. Container cases write count references, twice
// as many for 0xD, each refWidth bytes with the most significant first. Bytes beyond the eighth
// are zero, which avoids a shift of 64 or more. Indexes come from someIndex, so they may name
// missing objects.
QByteArray BinaryPlistMutator::someObject(const BinaryPlistLayout& list) {
    const auto bytes = [this](qsizetype n) {
        QByteArray out;
        for (qsizetype i = 0; i < n; ++i)
            out.append(char(random_()));
        return out;
    };
    switch (below(8)) {
    case 0:
        return QByteArray(1, char(oneIn(2) ? 0x08 : 0x09));
    case 1: {
        const int log2 = int(below(5));
        return char(0x10 | log2) + bytes(qsizetype(1) << log2);
    }
    case 2:
        return oneIn(2) ? char(0x22) + bytes(4) : char(0x23 | (oneIn(2) ? 0x10 : 0)) + bytes(8);
    case 3: {
        const int n = int(below(4));
        return char(0x80 | n) + bytes(n + 1);
    }
    case 4:
    case 5: {
        static constexpr int kKinds[] = {0x4, 0x5, 0x6};
        const int kind = kKinds[below(3)];
        const quint64 count = someCount(below(20));
        const qsizetype length = qsizetype(std::min<quint64>(count, 64)) * (kind == 0x6 ? 2 : 1);
        return headBytes(kind, count, oneIn(3) ? 1 << below(4) : 0) + bytes(length);
    }
    default: {
        static constexpr int kKinds[] = {0xA, 0xC, 0xD};
        const int kind = kKinds[below(3)];
        const quint64 count = below(5);
        QByteArray out = headBytes(kind, count, oneIn(4) ? 1 << below(4) : 0);
        for (quint64 i = 0; i < count * (kind == 0xD ? 2 : 1); ++i) {
            const quint64 ref = someIndex(list);
            for (int b = list.refWidth - 1; b >= 0; --b)
                out.append(char(b < 8 ? ref >> (8 * b) : 0));
        }
        return out;
    }
    }
}

// A layout without runs only gains an object, which keeps someRun's precondition for every other
// case. The 19 cases are weighted by repetition: byte mutation 2/19, edge cuts 3/19, the rest 1/19
// each. Case 6 chooses an offset width that may be too narrow, and one time in four allows offsets
// to be cut to it. Case 13 copies one entry over another so two indexes share an offset, reducing
// someIndex modulo the size to stay in range. Case 17 may swap an index with itself.
void BinaryPlistMutator::changeOnce(BinaryPlistLayout& list) {
    if (list.runs.isEmpty()) {
        addObject(list);
        return;
    }
    switch (below(19)) {
    case 0:
    case 1:
        mutateBytes(list);
        break;
    case 2:
        changeKind(list);
        break;
    case 3:
        changeCount(list, false);
        break;
    case 4:
        changeCount(list, true);
        break;
    case 5:
        changeLength(list);
        break;
    case 6: {
        static constexpr int kWidths[] = {1, 2, 3, 4, 8};
        list.offsetWidth = kWidths[below(std::size(kWidths))];
        list.fitOffsets = !oneIn(4);
        break;
    }
    case 7: {
        static constexpr int kWidths[] = {1, 2, 4, 8};
        list.setRefWidth(kWidths[below(std::size(kWidths))]);
        break;
    }
    case 8:
    case 9:
    case 10:
        toEdge(list);
        break;
    case 11:
        list.moveRun(someRun(list, false), someRun(list, false));
        break;
    case 12:
        addRun(list, list.runs[someRun(list, false)]);
        if (!oneIn(4))
            reference(list, quint64(list.entries.size() - 1));
        break;
    case 13:
        if (!list.entries.isEmpty())
            list.entries[qsizetype(someIndex(list) % quint64(list.entries.size()))] =
                list.entries[qsizetype(below(quint64(list.entries.size())))];
        break;
    case 14:
        drop(list);
        break;
    case 15:
        reference(list, someIndex(list));
        break;
    case 16:
        addObject(list);
        break;
    case 17:
        if (list.entries.size() > 1)
            list.swapIndices(qsizetype(below(quint64(list.entries.size()))),
                             qsizetype(below(quint64(list.entries.size()))));
        break;
    default:
        breakOneField(list);
        break;
    }
}

// The run is grown to 2*size+16 so the byte mutator has room, and the run's size is passed as the
// current length. An empty run counts as one byte. The mutator's returned length becomes the run's
// new size.
void BinaryPlistMutator::mutateBytes(BinaryPlistLayout& list) {
    QByteArray& run = list.runs[someRun(list, false)];
    const qsizetype size = std::max<qsizetype>(run.size(), 1);
    run.resize(2 * size + 16);
    run.resize(qsizetype(bytes_(reinterpret_cast<uint8_t*>(run.data()), size_t(size), size_t(run.size()))));
}

// Only the high half of the first byte changes. The low half, a count or width, is kept, and an
// empty run first gets one zero byte.
void BinaryPlistMutator::changeKind(BinaryPlistLayout& list) {
    static constexpr int kKinds[] = {0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x8, 0xA, 0xC, 0xD, 0x7, 0x9, 0xB, 0xE, 0xF};
    QByteArray& run = list.runs[someRun(list, false)];
    if (run.isEmpty())
        run.append('\0');
    // The kinds of property lists first, the unused markers now and then.
    const int kind = kKinds[oneIn(4) ? below(std::size(kKinds)) : below(11)];
    run[0] = char(kind << 4 | (run[0] & 0x0F));
}

// The non-counted branch is reached only when no counted run exists. Otherwise the head is
// rewritten at a width of 0, 1, 2, 4 or 8 bytes and the old contents follow unchanged. For
// example, count 3 at width 2 becomes marker, 0x11 and two count bytes. keepCount changes only
// this encoding.
void BinaryPlistMutator::changeCount(BinaryPlistLayout& list, bool keepCount) {
    QByteArray& run = list.runs[someRun(list, true)];
    const BinaryObjectHead head = headOf(run);
    if (!isCountedKind(head.kind)) {
        // A scalar's low half is its width.
        if (!run.isEmpty())
            run[0] = char(head.kind << 4 | int(below(16)));
        return;
    }
    static constexpr int kWidths[] = {0, 1, 2, 4, 8};
    const quint64 count = keepCount ? head.count : someCount(head.count);
    run = headBytes(head.kind, count, kWidths[below(std::size(kWidths))]) + run.mid(head.size);
}

// Chopping removes below(contents)+1 bytes, from 1 to contents, and the modulo makes it 0 when
// contents is 0 (below(0)+1 is 1, and 1 % 1 is 0). For example, contents 5 chop 1 to 5. The third
// branch pads with zeros or truncates to count times the unit: 2 bytes for kind 6, 2*refWidth for
// 0xD, refWidth for other containers, otherwise 1.
void BinaryPlistMutator::changeLength(BinaryPlistLayout& list) {
    QByteArray& run = list.runs[someRun(list, true)];
    const BinaryObjectHead head = headOf(run);
    const qsizetype contents = run.size() - head.size;
    switch (below(3)) {
    case 0:
        for (quint64 n = 1 + below(oneIn(4) ? 256 : 4); n > 0; --n)
            run.append(char(random_()));
        break;
    case 1:
        run.chop(qsizetype(below(quint64(contents)) + 1) % (contents + 1));
        break;
    default: {
        // As long as the count says, up to a few kilobytes.
        const quint64 unit = head.kind == 0x6 ? 2 : head.kind == 0xD ? 2 * quint64(list.refWidth)
                             : isContainerKind(head.kind)           ? quint64(list.refWidth)
                                                                    : 1;
        const auto wanted = qsizetype(std::min<quint64>(head.count, 4096) * unit);
        run.resize(head.size + wanted, '\0');
        break;
    }
    }
}

// Three times in four a counted run is preferred. log2 is drawn separately for the cut and for the
// table, so the two announced integer widths may differ. In two cases of three the table also
// begins with an integer marker, followed by a zero byte one time in four.
void BinaryPlistMutator::toEdge(BinaryPlistLayout& list) {
    const qsizetype run = someRun(list, !oneIn(4));
    // The count's integer mostly of a width property lists use.
    const auto log2 = [this] { return int(oneIn(4) ? below(16) : below(4)); };
    moveToEdge(list, run, EdgeCut(below(5)), log2());
    if (!oneIn(3))
        tableBeginsWithInteger(list, log2(), quint8(oneIn(4) ? 0 : random_()));
}

// Removing the last entry leaves its run in place unnamed, and any reference or root naming that
// index now points past the table.
void BinaryPlistMutator::drop(BinaryPlistLayout& list) {
    if (oneIn(2) || list.entries.isEmpty())
        list.removeRun(someRun(list, false));
    else
        list.entries.removeLast();
}

// The new object is referenced from a container or made the root, so it is reachable.
void BinaryPlistMutator::addObject(BinaryPlistLayout& list) {
    addRun(list, someObject(list));
    reference(list, quint64(list.entries.size() - 1));
}

// Case 0 adds the 8-byte header to every run's size to find where the table starts, so a raw
// offset up to 63 past that points into the table, the trailer or beyond. The skews move the
// trailer's object count by 1 to 4 and its table offset by 1 to 8, in either direction. Case 3
// puts the root 0 to 3 past the last index. The last case re-encodes the count 1 to 4, or up to
// about 2^20, higher at the fewest bytes, and does nothing if the chosen run is not counted.
void BinaryPlistMutator::breakOneField(BinaryPlistLayout& list) {
    switch (below(5)) {
    case 0:
        // An offset into the table, the trailer or past the list.
        if (!list.entries.isEmpty()) {
            quint64 table = 8;
            for (const QByteArray& run : list.runs)
                table += quint64(run.size());
            list.entries[qsizetype(below(quint64(list.entries.size())))] = {-1, table + below(64)};
        }
        break;
    case 1:
        list.objectsSkew = oneIn(2) ? 1 + qint64(below(4)) : -1 - qint64(below(4));
        break;
    case 2:
        list.tableSkew = oneIn(2) ? 1 + qint64(below(8)) : -1 - qint64(below(8));
        break;
    case 3:
        list.root = quint64(list.entries.size()) + below(4);
        break;
    default: {
        // A count larger than what follows.
        QByteArray& run = list.runs[someRun(list, true)];
        const BinaryObjectHead head = headOf(run);
        if (isCountedKind(head.kind))
            run = headBytes(head.kind, head.count + 1 + below(oneIn(2) ? 4 : 1 << 20)) + run.mid(head.size);
        break;
    }
    }
}
