#pragma once
// Contacts as fixed-width UTF-8 text: every field left-aligned and padded to
// its column's width (txtColumnWidth); a longer text is not cut and pushes
// the rest of its line right. Line breaks inside a field become blanks.
#include "AbsTextExport.h"

#include <QList>

class TxtExport : public AbsTextExport {
public:
    using AbsTextExport::AbsTextExport;

protected:
    QByteArray header(const QStringList& names) override;
    QByteArray row(const QString* fields, int count) override;

private:
    QList<int> widths_;
};
