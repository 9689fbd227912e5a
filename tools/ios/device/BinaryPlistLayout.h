#pragma once
// A binary property list taken apart leniently, for a fuzzer that changes its
// structure and for seeds made to order: the objects as runs of bytes in file
// order, the offset table as entries that name a run (or hold a raw offset,
// kept as found), the trailer's widths and top object. Written back, the
// offsets and the trailer agree with where the runs land, so that one object
// changes, grows or moves without breaking the others; the skews leave the
// trailer wrong on purpose.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <vector>

// An object's marker and, for a counted kind (data, strings, containers), its
// count: in the marker's low half, or after the low half 0xF in an integer
// object of 1 << n bytes.
struct BinaryObjectHead {
    int kind = 0;         // the marker's high half
    int countWidth = 0;   // 0: the count is the low half; else bytes of its integer; -1: that integer is cut
    quint64 count = 0;
    qsizetype size = 0;   // bytes of marker and count
};

bool isCountedKind(int kind);
bool isContainerKind(int kind);
// The head of the object whose run is object; size 0 for an empty run.
BinaryObjectHead headOf(QByteArrayView object);
// A marker of kind and count: in the marker when countWidth is 0 and the
// count fits, else in an integer of countWidth bytes (1, 2, 4, 8; 0: the
// fewest that hold it).
QByteArray headBytes(int kind, quint64 count, int countWidth = 0);

class BinaryPlistLayout {
public:
    struct Entry {
        qsizetype run = -1;  // the run whose offset the table holds
        quint64 raw = 0;     // ... or this offset, when run is -1
    };

    QList<QByteArray> runs;  // after the header, in file order
    QList<Entry> entries;    // the offset table, by object index
    int offsetWidth = 1;     // widened on writing where the offsets need it
    int refWidth = 1;
    quint64 root = 0;
    // Added to the object count and the table's offset the trailer gives.
    qint64 objectsSkew = 0, tableSkew = 0;
    bool fitOffsets = true;  // false: offsets cut to offsetWidth even where they need more

    // bytes as a layout, whatever their trailer says, within reason: false
    // when they are no binary list or name more than maxObjects objects.
    static bool decode(QByteArrayView bytes, BinaryPlistLayout& out, qsizetype maxObjects = 1 << 16);
    QByteArray encode() const;
    // The width encode() gives the offsets.
    int tableWidth() const;

    // The references a container's run holds (a dictionary's keys, then its
    // values), as far as its run holds them; empty for a run of no container.
    QList<quint64> references(qsizetype run) const;
    // Writes refs over the references of a container's run, in width bytes
    // each (refWidth when 0), its head and any bytes after them kept.
    void setReferences(qsizetype run, const QList<quint64>& refs, int width = 0);
    // Every container's references rewritten in width bytes.
    void setRefWidth(int width);

    // Moves a run to position to, the entries following it.
    void moveRun(qsizetype from, qsizetype to);
    // Removes a run; the entries of it keep its offset as a raw one.
    void removeRun(qsizetype run);
    // A new object index 0 holding raw, every reference and the root moved up one.
    void insertEntryAtFront(quint64 raw);
    // Objects i and j change places in the offset table, the references following them.
    void swapIndices(qsizetype i, qsizetype j);

private:
    std::vector<quint64> offsets() const;  // by entry
    int tableWidth(const std::vector<quint64>& offsets) const;
    void mapReferences(const std::function<quint64(quint64)>& map);
};
