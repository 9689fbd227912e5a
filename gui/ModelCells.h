#pragma once
// Cell texts, header titles and row looks shared by the item models. GUI
// thread only.
#include <QBrush>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace modelcells {

// The system locale's short date and time; empty for an invalid time.
QString shortDateTime(const QDateTime& time);
// The system locale's short date; empty for an invalid date.
QString shortDate(const QDate& date);
// "%1' %2''": whole minutes (not split into hours) and the remaining seconds.
QString minutesSeconds(qint64 seconds);
// Solid brush of the given colour, built once per colour.
QBrush solid(QRgb rgb);

inline constexpr QRgb kWhite = qRgb(255, 255, 255);
inline constexpr QRgb kLightGrey = qRgb(250, 250, 250);
inline constexpr QRgb kPaleBlue = qRgb(242, 246, 249);
inline constexpr QRgb kPaleGreen = qRgb(245, 255, 226);

// titles[section] for the display role; invalid for other roles and for a
// section outside the list. titles are in column order.
QVariant columnTitle(const QStringList& titles, int section, int role);

// The rows of a list: two background colours taking turns and one height.
struct RowStyle {
    QRgb evenRow;
    QRgb oddRow;
    int height;
    // The row's brush for the background role, its height (width 0) for the
    // size hint role; invalid for every other role.
    QVariant data(int row, int role) const;
};
// The record lists: light grey and white rows, 25 pixels high.
inline constexpr RowStyle kGreyRows{kLightGrey, kWhite, 25};
// The media lists: white and pale blue rows, 28 pixels high.
inline constexpr RowStyle kBlueRows{kWhite, kPaleBlue, 28};

}  // namespace modelcells
