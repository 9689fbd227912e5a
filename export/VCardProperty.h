#pragma once
// vCard properties on Qt value types: parsing whole files, decoding values to
// text and components, and the writer's tools. The one place where vCard text
// is taken apart and put together (the byte level is VCardLineParser).
// Pure functions, callable from any thread.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One vCard line.
struct VCardProperty {
    // The name as written (case kept, white space removed), Latin-1; a group
    // prefix ("item1.TEL") stays part of it.
    QString name;
    // Parameter name (as written) -> value; a parameter without "=" has the
    // empty value. A name written twice keeps both values joined by ","
    // ("TYPE=HOME;TYPE=VOICE" reads as "HOME,VOICE").
    QMap<QString, QString> parameters;
    // The value bytes with quoted-printable or Base64 undone; not yet text.
    QByteArray value;

    // The name without its group prefix, in upper case ("item1.tel" -> "TEL").
    QString baseName() const;
    // The parameter's value, its name compared without regard to case.
    QString parameter(const QString& name) const;
    // The lower-case type words of the line: the comma-separated words of
    // every TYPE parameter and the names of parameters written without "="
    // (vCard 2.1's "TEL;HOME;VOICE").
    QStringList typeWords() const;
    // The value as text: decoded with the codec that CHARSET names; without a
    // known CHARSET as UTF-8, or as Windows-1252 when the bytes are not UTF-8.
    QString text() const;
    // text() with the escapes "\\", "\,", "\;" and "\n" undone.
    QString unescapedText() const;
    // text() split at each unescaped ";", escapes undone in each component;
    // an empty last component is dropped ("a;b;" gives two, "" none).
    QStringList components() const;
};

using VCard = QList<VCardProperty>;

// Every vCard of a file, in file order, each its lines in order without BEGIN
// and END. Never fails: lines outside BEGIN and END and lines that cannot be
// read give nothing, and the rest of the file is still read.
QList<VCard> parseVCard(const QByteArray& bytes);

// Quoted-printable: bytes 0x21 to 0x7E except "=" stay, every other byte
// becomes "=XX". With lineLength > 0 a soft break "=\r\n " follows every
// output that brings the line to lineLength - 3 columns or more.
QByteArray encodeQuotedPrintable(const QByteArray& bytes, int lineLength);
// Base64 cut into lines of lineLength characters joined by "\r\n ".
QByteArray foldedBase64(const QByteArray& bytes, int lineLength);
// One vCard from BEGIN to END, CR LF line ends, parameters in ascending name
// order. Values are written as they are: they arrive encoded.
QByteArray serializeVCard(const QList<VCardProperty>& properties);
