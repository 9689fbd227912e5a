/*
 * Runs through the queue on its own thread, skips items whose thumbnail file already exists, and
 * emits refresh with the row of each thumbnail it writes; stop() raises the flag that run() checks
 * between items.
 */
#include "StoredThumbnailsThread.h"

#include "core/ThumbnailImage.h"
#include "gui/AppStyle.h"

#include <QFileInfo>
#include <QImage>

StoredThumbnailsThread::~StoredThumbnailsThread() { stop(); }

void StoredThumbnailsThread::stop() {
    stopFlag_ = true;
    wait();
    // Cleared after the wait so that a later start() runs the queue again.
    stopFlag_ = false;
}

bool StoredThumbnailsThread::makeThumbnail(const QString& picture, const QString& thumbnail) {
    QImage image = readThumbnailImage(picture, "JPEG", QSize(128, 128));
    if (image.isNull())
        return false;
    fitThumbnail(image, QSize(128, 128));
    return image.save(thumbnail, "JPEG");
}

void StoredThumbnailsThread::run() {
    for (qsizetype i = 0; i < queue_.size() && !stopFlag_; ++i) {
        const _Photo& item = queue_.at(i);
        if (!QFileInfo::exists(item.thumbPath) && makeThumbnail(item.path, item.thumbPath))
            emit refresh(int(i));
    }
}
