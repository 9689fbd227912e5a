/*
 * Reads a binary property list's trailer once and checks it, then keeps the widths and positions
 * so that later calls can find objects, counts and references by offset.
 */
#include "BinaryPlistLayout.h"

namespace {

// A big-endian number of width bytes; of a wider field libplist reads the
// last 8 bytes, and so does this.
quint64 bigEndian(const uchar* p, quint64 width) {
    if (width > 8) {
        p += width - 8;
        width = 8;
    }
    quint64 v = 0;
    for (quint64 i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

bool BinaryPlistLayout::read(const QByteArray& bytes) {
    const auto size = quint64(bytes.size());
    // The 8 header bytes plus the 32-byte trailer are the least a list can hold.
    if (size < 8 + 32)
        return false;
    data_ = reinterpret_cast<const uchar*>(bytes.constData());
    const uchar* trailer = data_ + size - 32;
    offsetWidth_ = trailer[6];
    refWidth_ = trailer[7];
    objects_ = bigEndian(trailer + 8, 8);
    root_ = bigEndian(trailer + 16, 8);
    table_ = bigEndian(trailer + 24, 8);
    // The last test divides instead of multiplying, so it cannot overflow: with 60 bytes between
    // table_ and the trailer and an offset width of 2, at most 30 objects fit.
    return objects_ > 0 && offsetWidth_ > 0 && refWidth_ > 0 && root_ < objects_ && table_ >= 8 &&
           table_ < size - 32 && objects_ <= (size - 32 - table_) / offsetWidth_;
}

quint64 BinaryPlistLayout::objectAt(quint64 index) const {
    if (index >= objects_)
        return 0;
    const quint64 at = bigEndian(data_ + table_ + index * offsetWidth_, offsetWidth_);
    return at >= 8 && at < table_ ? at : 0;
}

bool BinaryPlistLayout::countAt(quint64 at, quint64& count, quint64& contents) const {
    count = data_[at] & 0x0F;
    contents = at + 1;
    if (count != 0x0F)
        return true;
    if (contents >= table_ || (data_[contents] >> 4) != 0x1)
        return false;
    // The count marker's low half is a power of two: 0x12 gives a 4-byte count.
    const quint64 width = quint64(1) << (data_[contents] & 0x0F);
    if (width > table_ - contents - 1)
        return false;
    count = bigEndian(data_ + contents + 1, width);
    contents += 1 + width;
    return true;
}

quint64 BinaryPlistLayout::refAt(quint64 at) const { return bigEndian(data_ + at, refWidth_); }
