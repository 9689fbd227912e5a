#pragma once
// A binary property list read as libplist 2.2 reads one, and as far: the
// same trailer checks, the same objects (booleans, integers of 1, 2, 4, 8 or
// 16 bytes, reals of 4 or 8, dates, data, ASCII and UTF-16 strings, UIDs up
// to 32 bits, arrays, sets read as arrays, dictionaries keyed by strings)
// and the same refusals (a null, an empty UTF-16 string, any object or
// reference outside its place refuses the whole list). Layout: "bplist00",
// the objects, an offset table, and a 32-byte trailer (offset width at 6,
// reference width at 7, object count at 8, top object at 16, offset table
// position at 24). Each object starts with a marker, its kind in the high
// half and its count in the low half (0xF: an integer object holds the
// count); a dictionary holds count key references followed by count value
// references.
//
// The list is walked twice, each time without recursion and in libplist's
// order: once to measure it against the bounds, every shared object counted
// each time it is referenced, then, when within them, to build the tree.
struct PlistRead;
class QByteArrayView;

// bytes start with "bplist00".
PlistRead readBinaryPlist(QByteArrayView bytes);
