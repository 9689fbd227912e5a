#pragma once
// Cell texts and brushes shared by the item models. GUI thread only.
#include <QBrush>
#include <QDateTime>
#include <QString>

namespace modelcells {

// The system locale's short date and time; empty for an invalid time.
QString shortDateTime(const QDateTime& time);
// "%1' %2''": whole minutes (not split into hours) and the remaining seconds.
QString minutesSeconds(qint64 seconds);
// Solid brush of the given colour, built once per colour.
QBrush solid(QRgb rgb);

inline constexpr QRgb kWhite = qRgb(255, 255, 255);
inline constexpr QRgb kLightGrey = qRgb(250, 250, 250);
inline constexpr QRgb kPaleBlue = qRgb(242, 246, 249);
inline constexpr QRgb kPaleGreen = qRgb(245, 255, 226);

}  // namespace modelcells
