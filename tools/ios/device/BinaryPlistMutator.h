#pragma once
// Changes to a binary property list's structure for a fuzzer: an object's
// kind, count, count's width and length, the widths of offsets and
// references, where objects lie (above all a counted one moved to the last
// place before the offset table, its count or contents cut to run into the
// table and the trailer), objects copied, shared, dropped and referenced
// anew, and now and then a field of the trailer or table left wrong. A byte
// mutator alone almost never keeps the table and the trailer consistent
// while it moves an object, so it never reaches what lies at their edges.
// Deterministic for a given seed.
#include "BinaryPlistLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>

// How a counted object at the table's edge is cut.
enum class EdgeCut {
    None,             // whole, as it was
    Marker,           // its marker alone, saying that an integer with the count follows
    CountMarker,      // ... and that integer's marker
    PartOfCount,      // ... and part of that integer
    PartOfContents,   // its marker and count, and part of what they count
};

// Moves run to the last place before the offset table and cuts it.
void moveToEdge(BinaryPlistLayout& list, qsizetype run, EdgeCut cut, int countWidthLog2 = 0);
// Makes the offset table begin with the marker of an integer of 1 << log2
// bytes (the count of an object cut at the edge), then the byte next: new
// objects at the first indexes whose raw offsets hold them.
void tableBeginsWithInteger(BinaryPlistLayout& list, int log2, quint8 next);

class BinaryPlistMutator {
public:
    // libFuzzer's byte mutator (LLVMFuzzerMutate), for one object's bytes.
    using ByteMutator = std::function<size_t(uint8_t* data, size_t size, size_t maxSize)>;

    BinaryPlistMutator(unsigned seed, ByteMutator bytes);

    // One to three structural changes to list.
    void mutate(BinaryPlistLayout& list);
    // Objects of other joined to list, one of them referenced from it.
    void crossOver(BinaryPlistLayout& list, const BinaryPlistLayout& other);

    std::minstd_rand& random() { return random_; }

private:
    quint64 below(quint64 n) { return n ? random_() % n : 0; }
    bool oneIn(unsigned n) { return random_() % n == 0; }
    quint64 someCount(quint64 now);
    // A run, a counted object's when counted and there is one.
    qsizetype someRun(const BinaryPlistLayout& list, bool counted);
    // A run holding references; -1 when none does.
    qsizetype someContainer(const BinaryPlistLayout& list);
    quint64 someIndex(const BinaryPlistLayout& list);
    QByteArray someObject(const BinaryPlistLayout& list);
    // run as a new object, at some place among the others.
    void addRun(BinaryPlistLayout& list, const QByteArray& run);
    // Makes some reference, or the root, name object index.
    void reference(BinaryPlistLayout& list, quint64 index);

    void changeOnce(BinaryPlistLayout& list);
    void mutateBytes(BinaryPlistLayout& list);
    void changeKind(BinaryPlistLayout& list);
    void changeCount(BinaryPlistLayout& list, bool keepCount);
    void changeLength(BinaryPlistLayout& list);
    void toEdge(BinaryPlistLayout& list);
    void drop(BinaryPlistLayout& list);
    void addObject(BinaryPlistLayout& list);
    void breakOneField(BinaryPlistLayout& list);

    std::minstd_rand random_;
    ByteMutator bytes_;
};
