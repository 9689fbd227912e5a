#pragma once
// CSV fields and records: commas separate fields, double quotes enclose
// them, and a doubled double quote inside a quoted field is one double quote.
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

// The field in CSV form: double quotes doubled, and the whole enclosed in
// double quotes when it holds a comma, a line feed, a carriage return or a
// double quote.
QString csvQuote(const QString& field);
// The field always enclosed in double quotes (doubled inside): for texts
// such as locale dates that may hold a comma in some locale.
QString csvQuoteAlways(const QString& field);

// A cell that a spreadsheet would run as a formula (it begins with "=", "@",
// "+", TAB, CR, or with "-" when it is not a phone number such as "-555 01")
// gets a leading "'"; so does a cell that begins with "'" followed by such a
// text, so that csvUnguardFormula gives every cell back exactly. Other cells
// are returned unchanged.
QString csvGuardFormula(const QString& cell);
// The inverse of csvGuardFormula: drops exactly the "'" that it added.
QString csvUnguardFormula(const QString& cell);

// Reads one record from device (an open, readable device) and appends its fields (each decoded as UTF-8
// up to its first NUL byte) to record, which is not cleared first. With
// skipBom, a leading EF BB BF is dropped, and an empty device leaves record
// unchanged. Returns true when the record ended with a line feed, false when
// the data ended. A carriage return outside quotes is dropped; malformed
// quoting is never an error. Throws std::runtime_error (the device's error
// text) on a read error; fields read before it stay in record.
bool utf8CSVRow(QStringList& record, QIODevice* device, bool skipBom);

// Records in the rest of device (line feeds outside quotes; a last record
// without a line feed is not counted). Leaves the device at its end.
// Throws std::runtime_error on a read error.
int totalRecords(QIODevice* device);

// Column name -> 0-based column; a repeated name maps to its last column.
QHash<QString, int> csvColumnIndex(const QStringList& header);
// The record's field of the named column, or defaultValue when the header has
// no such column or the record is too short.
QString csvFieldByName(const QHash<QString, int>& index, const QStringList& record, const QString& name,
                       const QString& defaultValue);
// Reads records (skipping a byte-order mark at the start of each) until one
// has at least minColumns fields: true with that record in record; false at
// the end of the data, record holding what the last read appended.
bool readCsvRowMinColumns(QStringList& record, QIODevice* device, int minColumns);
