#pragma once
// An XML property list read by a tokenizer of its own that walks the UTF-8
// bytes once, in place and without recursion, as libplist's own parser does:
// every form (text, comments, CDATA, instructions, tags, attributes, the
// document type) costs time linear in its length, and nothing is decoded or
// copied but the values the tree holds.
//
// Only a well-formed document in UTF-8 whose elements are shaped as a
// property list is one. The root element is <plist> holding one value, or a
// value itself; an array holds values, a dictionary keys each followed by a
// value; text and CDATA stand only inside <key>, <string>, <integer>, <real>,
// <date> and <data> (blanks and comments may stand anywhere, and processing
// instructions outside those six). A tag gives at most 64 attributes (a
// list gives one, <plist>'s version). The text ends at a NUL byte: one inside
// the document cuts it short. A byte-order mark is skipped. A document that
// declares entities of its own is refused: their text would change what the
// document holds; so the only references are the five named ones and
// characters.
//
// The text of each value is then read as libplist 2.2 reads it
// (XmlPlistValues.h).
struct PlistRead;
class QByteArrayView;

PlistRead readXmlPlist(QByteArrayView bytes);
