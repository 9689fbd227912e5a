/*
 * Formats dates, times and durations for cells, caches solid brushes by colour, and answers header
 * and row-style roles for the item models.
 */
#include "ModelCells.h"

#include <QHash>
#include <QLocale>
#include <QSize>

namespace modelcells {

QString shortDateTime(const QDateTime& time) {
    return time.isValid() ? QLocale::system().toString(time, QLocale::ShortFormat) : QString();
}

QString shortDate(const QDate& date) {
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
}

QString minutesSeconds(qint64 seconds) {
    // 125 seconds give "2' 5''"; 3700 give "61' 40''", as hours are not split off.
    return QStringLiteral("%1' %2''").arg(seconds / 60).arg(seconds % 60);
}

QBrush solid(QRgb rgb) {
    // Grows by one entry per distinct colour asked for and is never emptied.
    static QHash<QRgb, QBrush> brushes;
    auto it = brushes.find(rgb);
    if (it == brushes.end())
        it = brushes.insert(rgb, QBrush(QColor::fromRgb(rgb)));
    return *it;
}

QVariant columnTitle(const QStringList& titles, int section, int role) {
    if (role != Qt::DisplayRole || section < 0 || section >= titles.size())
        return {};
    return titles[section];
}

QVariant RowStyle::data(int row, int role) const {
    switch (role) {
    case Qt::BackgroundRole:
        // Row 0 takes the even colour, row 1 the odd: with kGreyRows, row 0 is light grey and row
        // 1 white.
        return solid(row % 2 ? oddRow : evenRow);
    case Qt::SizeHintRole:
        return QSize(0, height);
    }
    return {};
}

}  // namespace modelcells
