#pragma once
// Reads contacts from a CSV file: the first record names the columns, every
// further record is one contact. Three families of column names are known:
// the system's own (CSVExport, numbered columns included), Outlook's contact
// export and a few of Google's; other columns are skipped.
//
// Accepts a UTF-8 byte-order mark, falls back to Windows-1252 when the file
// is not UTF-8, keeps a last record without a line end, and drops exactly the
// "'" that a formula guard put before a cell. Phone, e-mail, web and
// relation columns become separate entities; the columns of one name,
// organisation or address (its street lines joined by blanks) make one.
#include "AbsImport.h"

#include <QList>
#include <QStringList>

class CSVImport : public AbsImport {
public:
    struct _Column {
        int kind = 0;      // pim::EntityType; 0: not imported
        int subtype = 0;   // type code; 0: none stored
        QString typeKey;   // data key of the type code, or empty
        QString valueKey;  // data key of the cell's text
        int instance = 1;  // which entity of its kind and type ("Addr:Home 2:City": 2)
    };

    void open(const QString& path) override;
    int count() override;
    bool hasNext() override;
    pim::_Contact next() override;
    void close() override;
    // What open() does with the file's bytes: reads the header and the rows.
    void read(const QByteArray& bytes);

    // What a header name means; the empty column for unknown names (compared
    // exactly, case and spaces included).
    static _Column columnFor(const QString& name);
    // The contact of one data record under the given header.
    static pim::_Contact contact(const QStringList& header, const QStringList& row);

private:
    QStringList header_;
    QList<QStringList> rows_;
    qsizetype cursor_ = 0;
};
