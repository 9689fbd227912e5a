#pragma once
// An XML property list read through QXmlStreamReader, which streams without
// recursion: only a well-formed document in UTF-8 whose elements are shaped
// as a property list is one. The root element is <plist> holding one value,
// or a value itself; an array holds values, a dictionary keys each followed
// by a value; text and CDATA stand only inside <key>, <string>, <integer>,
// <real>, <date> and <data> (blanks and comments may stand anywhere, and
// processing instructions outside those six). The text ends at a NUL byte:
// one inside the document cuts it short. A document that declares entities
// of its own is refused: their text would change what the document holds,
// and so is a tag or document type longer than 32K characters, which
// QXmlStreamReader reads in time quadratic in its attributes.
//
// The text of each value is then read from the document's own bytes as
// libplist 2.2 reads it, so that a list reads as it always has: a string
// keeps its carriage returns and decodes the five named entities and
// character references of up to eight characters (any other reference
// refuses the list); a number or date is read from its undecoded text, an
// integer with strtoull's rules (a sign, a base prefix), a real in the C
// locale, a date of 11 to 31 characters as "%Y-%m-%dT%H:%M:%SZ"; data is
// base64 with every character outside the alphabet skipped.
struct PlistRead;
class QByteArray;

PlistRead readXmlPlist(const QByteArray& bytes);
