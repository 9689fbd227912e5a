#include "ThumbnailImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QString>

namespace {

QImage readFitting(QImageReader& reader, const QSize& box) {
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    const QSize fitted = size.isEmpty() ? QSize() : size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (fitted.isValid())
        reader.setScaledSize(fitted);
    QImage image = reader.read();
    // A format that could not tell its size first is scaled after decoding.
    if (!image.isNull() && !fitted.isValid())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    return image;
}

}  // namespace

QImage readThumbnailImage(const QString& path, const char* format, const QSize& box) {
    QImageReader reader(path, format);
    return readFitting(reader, box);
}

QImage readThumbnailImage(const QByteArray& data, const char* format, const QSize& box) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return readFitting(reader, box);
}
