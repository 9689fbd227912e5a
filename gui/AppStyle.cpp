/*
 * Reads the application style sheet from the resources once and caches it, and draws images
 * centred on a white canvas for thumbnails.
 */
#include "AppStyle.h"

#include <QFile>
#include <QPainter>

namespace {

QString& styleCache() {
    static QString cache;
    return cache;
}

}  // namespace

QString appStyleSheet() {
    QString& cache = styleCache();
    // An empty cache means not read yet or read failed, so a failed read is retried on the next
    // call.
    if (cache.isEmpty()) {
        QFile f(QStringLiteral(":/style.css"));
        if (f.open(QIODevice::ReadOnly))
            cache = QString::fromUtf8(f.readAll());
    }
    return cache;
}

void fitThumbnail(QImage& image, QSize canvas) {
    if (image.isNull())
        return;
    const QImage scaled = image.scaled(128, 128, Qt::KeepAspectRatio, Qt::FastTransformation);
    QImage out(canvas, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    // Centred: a 100 x 128 scaled image on a 140 x 140 canvas is drawn at (20, 6).
    p.drawImage((canvas.width() - scaled.width()) / 2, (canvas.height() - scaled.height()) / 2, scaled);
    p.end();
    image = out;
}
