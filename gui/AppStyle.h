#pragma once
// The application style sheet and the thumbnail fit of the photo lists.
// GUI thread only.
#include <QImage>
#include <QSize>
#include <QString>

// The text of ":/style.css", read once and cached for the process; empty (and
// retried on the next call) while the resource cannot be read. Every window,
// dialog, message box and page sets it on itself; the application carries none.
QString appStyleSheet();

// Replaces image by a canvas of the given size filled with opaque white, with
// the image scaled (fast) to fit 128 x 128 drawn centred on it. A null image
// stays unchanged.
void fitThumbnail(QImage& image, QSize canvas);
