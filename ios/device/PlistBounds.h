#pragma once
// The bounds within which a property list from a device, a backup folder or
// a pairing record is read (plistParsed, PlistReader.h). libplist's writer
// and this program's own walkers recurse once per nesting level, and a binary
// list's containers may reference one object many times, each reference a
// full copy in the tree: a few hundred bytes can stand for billions of
// values. Every tree handed on stays inside these bounds.
#include <QString>

// Containers (arrays, sets, dictionaries) on one path from the root. Real
// replies and manifests nest a handful.
inline constexpr int kMaxPlistDepth = 512;
// Values of the tree, each dictionary key counted, every reference to a
// shared object charged in full. A real device reply or backup manifest holds
// a few ten thousand.
inline constexpr quint64 kMaxPlistValues = quint64(1) << 20;
// Bytes of the strings, keys and data of the tree, counted the same way:
// twice the largest device message, so that one data value filling a whole
// message still reads.
inline constexpr quint64 kMaxPlistBytes = quint64(128) << 20;

enum class PlistBound {
    Within,         // read, or refused for not being a property list at all
    TooDeep,        // nested deeper than kMaxPlistDepth
    TooManyValues,  // a binary list whose shared parts would unfold past the bounds
    TooLarge,       // more values or bytes than the bounds allow, without sharing
    Circular,       // a binary list whose container holds itself
    OutOfMemory,    // memory ran out while reading
};

// The user's text for a refusal; empty for Within.
QString plistBoundText(PlistBound bound);

// What a reader has built so far, counted against the bounds.
class PlistBudget {
public:
    // False once the values or bytes charged so far pass the bounds; the
    // counts stop growing there.
    bool charge(quint64 values, quint64 bytes) {
        if (!within())
            return false;
        values_ += values;
        bytes_ += bytes;
        return within();
    }
    bool within() const { return values_ <= kMaxPlistValues && bytes_ <= kMaxPlistBytes; }
    // Whether charging values and bytes would stay within the bounds.
    bool fits(quint64 values, quint64 bytes) const {
        return within() && values <= kMaxPlistValues - values_ && bytes <= kMaxPlistBytes - bytes_;
    }
    quint64 values() const { return values_; }

private:
    quint64 values_ = 0, bytes_ = 0;
};
