#pragma once
// Row icons of the item models: resource pictures decoded and scaled once per
// process, shared by every row. GUI thread only.
#include <QPixmap>
#include <QString>

// The picture at resource path scaled (fast) to a width of 18 pixels, height
// in proportion; a null pixmap when the resource cannot be read.
QPixmap rowIcon(const QString& resource);

// Resource paths of the icons.
namespace icons {
inline const QString kPrefix = QStringLiteral(":/res/icons/");
inline QString path(const char* name) { return kPrefix + QLatin1String(name); }
}  // namespace icons
