#pragma once
// Reads the text of a property-list string or key node without trusting it.
// A device reply, pairing record or backup file may hold a NUL inside a
// string or key; libplist's own readers assert on that and end the process,
// so every read of such text goes through here and keeps the text before
// the first NUL.
#include <QByteArray>
#include <QString>

// libplist's copy and write of a string or key holding a NUL read past its
// buffer, so a tree read from outside is made whole first: every string and
// key cut at its first NUL. Returns root itself when it needs nothing, else a
// rebuilt tree (root is freed; of two keys that end up equal the later wins).
// Every tree from outside passes here before anything reads it.
void* plistCleaned(void* root);
// The same for a tree parsed from source: the tree is walked only when
// plistMayHoldNul(source), the common reply costs one scan of its bytes.
void* plistCleaned(void* root, const QByteArray& source);

// Whether a string or key of the property list in bytes may hold a NUL: in
// XML only through a NUL byte (libplist refuses a character reference to
// U+0000), in a binary list inside an ASCII or UTF-16 string object. A binary
// list whose objects cannot all be found counts as holding one.
bool plistMayHoldNul(const QByteArray& bytes);

// The UTF-8 bytes of a string or key node up to its first NUL; empty for any
// other node or NULL. A key is read as it stands: its tree has been cleaned.
QByteArray plistTextBytes(void* node);
inline QString plistText(void* node) { return QString::fromUtf8(plistTextBytes(node)); }
