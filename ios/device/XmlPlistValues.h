#pragma once
// The values of an XML property list read from their text as libplist 2.2
// reads them, so that a list reads as it always has: a string or key keeps
// its carriage returns and decodes the five named entities and character
// references of up to eight characters (a longer one refuses the list); a
// number or date is read from its undecoded text, an integer with strtoull's
// rules (a sign, a base prefix), a real in the C locale, a date of 11 to 31
// characters as "%Y-%m-%dT%H:%M:%SZ"; data is base64 with every character
// outside the alphabet skipped, up to the first comment or CDATA.
#include "PlistValue.h"

#include <QByteArrayView>

enum class XmlPlistElement { Plist, Array, Dictionary, Key, String, Integer, Real, Date, Data, True, False, Other };

XmlPlistElement xmlPlistElementNamed(QByteArrayView name);

// XML's blanks.
inline bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of a key or value element from its content: the well-formed
// bytes between its tags (text, comments, CDATA), which its end tag follows;
// empty when written <name/>, which selfClosed says (libplist reads a date
// written so apart from an empty <date></date>). plain: the content is text
// alone, without markup or references, so a string's is taken as it stands.
// Null for content libplist refuses.
PlistRef xmlPlistValue(XmlPlistElement element, QByteArrayView content, bool selfClosed, bool plain);

// The bytes of text or data the value of element will hold, from the same
// content, without making it: 0 for a value of neither, -1 for content
// libplist refuses.
qsizetype xmlPlistValueSize(XmlPlistElement element, QByteArrayView content, bool plain);
