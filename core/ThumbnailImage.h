#pragma once
// Pictures read for showing small: a photo of twelve megapixels decoded whole
// and then scaled costs a tenth of a second, while a JPEG decoder can skip
// most of that work when told the size it is wanted at.
#include <QImage>
#include <QSize>

class QByteArray;
class QString;

// The picture of the file at path, or of the bytes data, in format, at the largest
// size that fits box with its aspect ratio kept (a small picture is enlarged,
// a thin one keeps at least one pixel a side). Orientation as QImage::load
// reads it: an EXIF rotation is not applied. Null when it cannot be read.
QImage readThumbnailImage(const QString& path, const char* format, const QSize& box);
QImage readThumbnailImage(const QByteArray& data, const char* format, const QSize& box);
