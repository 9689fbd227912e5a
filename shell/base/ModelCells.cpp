#include "ModelCells.h"

#include <QHash>
#include <QLocale>

namespace modelcells {

QString shortDateTime(const QDateTime& time) {
    return time.isValid() ? QLocale::system().toString(time, QLocale::ShortFormat) : QString();
}

QString minutesSeconds(qint64 seconds) {
    return QStringLiteral("%1' %2''").arg(seconds / 60).arg(seconds % 60);
}

QBrush solid(QRgb rgb) {
    static QHash<QRgb, QBrush> brushes;
    auto it = brushes.find(rgb);
    if (it == brushes.end())
        it = brushes.insert(rgb, QBrush(QColor::fromRgb(rgb)));
    return *it;
}

}  // namespace modelcells
