#pragma once
// Reads the text of a property-list string or key node without trusting it.
// A lockdown value may hold a NUL inside a string or key; libplist's own
// readers assert on that and end the process, so every read of such text
// goes through here and keeps the text before the first NUL.
#include <QByteArray>
#include <QString>

// libplist's copy and write of a string or key holding a NUL read past its
// buffer, so a tree that libimobiledevice read from a device (a lockdown
// value) is made whole first: every string and key cut at its first NUL.
// Returns root itself when it needs nothing, else a rebuilt tree (root is
// freed; of two keys that end up equal the later wins). Lists this program
// reads itself come out whole (PlistReader.h).
void* plistCleaned(void* root);

// The UTF-8 bytes of a string or key node up to its first NUL; empty for any
// other node or NULL. A key is read as it stands: its tree has been cleaned.
QByteArray plistTextBytes(void* node);
inline QString plistText(void* node) { return QString::fromUtf8(plistTextBytes(node)); }
