#pragma once
// Makes the missing thumbnails of a stored device's pictures beside the
// page, without a dialog: decoding every full-size picture of a big folder
// would hold the window for minutes. The page shows placeholders, sets the
// queue while the thread is stopped, starts it, and stop()s it before
// changing the queue or going away. Each thumbnail written is announced by
// refresh(position).
#include "core/Photo.h"

#include <QList>
#include <QThread>

#include <atomic>

class StoredThumbnailsThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    ~StoredThumbnailsThread() override;

    // Only while the thread is not running: items in row order, each with
    // its picture (path) and its thumbnail file (thumbPath).
    void setQueue(const QList<_Photo>& items) { queue_ = items; }
    // Stops a running thread after the picture in hand and waits for it;
    // returns at once otherwise.
    void stop();
    // Writes picture's 128 x 128 thumbnail to thumbnail; false when the
    // picture cannot be decoded (nothing is written then).
    static bool makeThumbnail(const QString& picture, const QString& thumbnail);

signals:
    void refresh(int position);

protected:
    void run() override;

private:
    QList<_Photo> queue_;
    std::atomic<bool> stopFlag_{false};
};
