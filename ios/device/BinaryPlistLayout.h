#pragma once
// The layout of a binary property list as libplist reads it: "bplist00", the
// objects, the offset table, and a 32-byte trailer (offset width at 6,
// reference width at 7, object count at 8, top object at 16, offset table
// position at 24). Each object starts with a marker, its kind in the high
// half and its count in the low half (0xF: an integer object with the count
// follows). Arrays (0xA) and sets (0xC) hold count references, dictionaries
// (0xD) count key references followed by count value references; strings are
// ASCII (0x5, count bytes) or UTF-16 (0x6, count units). Reads only; every
// read stays inside the bytes.
#include <QByteArray>

class BinaryPlistLayout {
public:
    // False when the bytes are shorter than a trailer or their trailer is one
    // libplist refuses. The bytes must outlive the layout.
    bool read(const QByteArray& bytes);

    quint64 objects() const { return objects_; }
    quint64 root() const { return root_; }
    quint64 refWidth() const { return refWidth_; }
    const uchar* data() const { return data_; }
    // The end of the objects: where the offset table starts.
    quint64 objectsEnd() const { return table_; }

    // Where object index starts; 0 when its offset lies outside the objects.
    quint64 objectAt(quint64 index) const;
    int kindAt(quint64 at) const { return data_[at] >> 4; }
    // The count of the object at `at` and where its contents begin; false
    // when the count's integer object is malformed or runs past the objects.
    bool countAt(quint64 at, quint64& count, quint64& contents) const;
    // The object index a reference at `at` holds.
    quint64 refAt(quint64 at) const;

private:
    const uchar* data_ = nullptr;
    quint64 objects_ = 0, root_ = 0, table_ = 0, offsetWidth_ = 0, refWidth_ = 0;
};
