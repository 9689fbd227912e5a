#pragma once
// Value nodes that libplist's readers make but its constructors cannot: a
// date of any instant (plist_new_date takes whole 32-bit seconds and
// microseconds, and rounds), and the 16-byte integer by which CoreFoundation
// writes an unsigned value above INT64_MAX (plist_new_uint always makes the
// 8-byte, signed kind, which is written back as a negative number). Both are
// made by libplist reading a one-object binary list that this file writes
// itself, and never from outside bytes. Each returns a new node the caller
// owns (a plist_t).
#include <QtGlobal>

// A date node of the instant, in seconds since 2001-01-01 00:00:00 UTC.
void* plistDateNode(double seconds);
// An integer node; wide marks the 16-byte kind.
void* plistIntegerNode(quint64 value, bool wide);
