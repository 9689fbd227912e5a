/*
 * Decodes and scales a row icon once per resource path and hands out the cached pixmap after that.
 */
#include "ModelIcons.h"

#include <QHash>
#include <QImage>

QPixmap rowIcon(const QString& resource) {
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(resource);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm;
    if (const QImage image(resource); !image.isNull())
        pm = QPixmap::fromImage(image.scaledToWidth(18, Qt::FastTransformation));
    // A null pixmap is cached too, so an unreadable path is not tried again.
    cache.insert(resource, pm);
    return pm;
}
