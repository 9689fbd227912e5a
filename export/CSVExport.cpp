#include "CSVExport.h"

#include "core/CsvRows.h"

QByteArray CSVExport::header(const QStringList& names) {
    return (names.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

QByteArray CSVExport::row(const QString* fields, int count) {
    QStringList cells;
    cells.reserve(count);
    for (int i = 0; i < count; ++i)
        cells.append(csvQuote(csvGuardFormula(fields[i])));
    return (cells.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}
