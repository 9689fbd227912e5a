#pragma once
// Contacts as comma-separated UTF-8 (no byte-order mark): a header of column
// names, then one row per contact. Cells are quoted where CSV needs it, and a
// cell a spreadsheet would run as a formula gets a leading "'".
#include "AbsTextExport.h"

class CSVExport : public AbsTextExport {
public:
    using AbsTextExport::AbsTextExport;

protected:
    QByteArray header(const QStringList& names) override;
    QByteArray row(const QString* fields, int count) override;
};
