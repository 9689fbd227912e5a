#pragma once
// The TYPE words of the vCard writer and the type codes the vCard import
// gives them back as (codes of the contact label tables). Writer and reader
// share these tables so that every word written reads back to its code.
//
// Readers pass the lower-case words of a line (VCardProperty::typeWords); a
// code is chosen by which words are present, in any order and combination
// ("TEL;TYPE=WORK;TYPE=FAX", "TEL;type=fax,work" and "TEL;WORK;FAX" are one).
#include <QString>
#include <QStringList>

namespace vcardtypes {

// Empty where the code has no word (the line is then written without TYPE).
QString phoneWords(int code);
QString emailWords(int code);
QString imProtocolWord(int code);
QString relationWord(int code);
QString websiteWord(int code);
QString addressWord(int code);
QString eventWord(int code);

// Phone: Mobile when no word decides.
int phoneCode(const QStringList& words);
// E-mail: Home when no word decides.
int emailCode(const QStringList& words);
// Protocol, or -1 when no word names one.
int imProtocolCode(const QStringList& words);
// Relation, website, address and event: Other (0) when no word decides.
int relationCode(const QStringList& words);
int websiteCode(const QStringList& words);
int addressCode(const QStringList& words);
int eventCode(const QStringList& words);

}  // namespace vcardtypes
