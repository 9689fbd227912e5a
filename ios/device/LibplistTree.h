#pragma once
// Where the program's trees meet libplist: libimobiledevice takes and gives
// lockdown values as libplist nodes (plist_t), and libplist's writers turn a
// tree into the bytes of a list. Nothing here parses outside bytes with
// libplist.
#include "PlistValue.h"

#include <QByteArray>
#include <QString>

namespace libplisttree {

// A new libplist tree (a plist_t the caller frees) of value; null for null.
void* nodeOf(const PlistValue* value);

// The program's tree of a libplist tree, as libplist writes it and the
// program's reader reads it back: strings and keys cut at their NULs as in
// every list read (libplist's own readers of such text end the process).
// Null for null, or when the reader refuses it, which goes to the log with
// source.
PlistRef treeOf(const void* node, const QString& source);

// value written as an XML or binary list; empty for null or a key.
QByteArray written(const PlistValue* value, bool xml);
// A libplist tree (a plist_t) as libplist writes it.
QByteArray bytesOf(const void* node, bool xml);

}  // namespace libplisttree
