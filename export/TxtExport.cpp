/*
 * Writes fixed-width text lines. header() stores each column's width in widths_, and row() pads
 * fields to those widths, so header() must run before any row().
 */
#include "TxtExport.h"

QByteArray TxtExport::header(const QStringList& names) {
    widths_.clear();
    QString line;
    for (const QString& name : names) {
        widths_.append(txtColumnWidth(name));
        line += name.leftJustified(widths_.last());
    }
    return (line + QLatin1String("\r\n")).toUtf8();
}

QByteArray TxtExport::row(const QString* fields, int count) {
    QString line;
    for (int i = 0; i < count; ++i) {
        QString field = fields[i];
        field.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A field past the header's column count gets width 0 from value() and is not padded.
        line += field.leftJustified(widths_.value(i));
    }
    return (line + QLatin1String("\r\n")).toUtf8();
}
