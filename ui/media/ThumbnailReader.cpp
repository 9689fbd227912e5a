/*
 * Keeps one queue of file names under a mutex and starts at most the pool's thread count of
 * draining tasks. Each task takes files from the front until the queue is empty, and decodes and
 * emits outside the lock.
 */
#include "ThumbnailReader.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>

ThumbnailReader::ThumbnailReader(QObject* parent) : QObject(parent) {
    // Leaves a processor to the GUI thread; a few suffice for 128-pixel files.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

ThumbnailReader::~ThumbnailReader() {
    {
        const QMutexLocker lock(&mutex_);
        queue_.clear();
    }
    pool_.waitForDone();
}

void ThumbnailReader::read(const QString& file, bool shown) {
    const QMutexLocker lock(&mutex_);
    if (shown)
        queue_.push_front(file);
    else
        queue_.push_back(file);
    // readers_ counts the tasks still draining; when it is at the limit, a running task will reach
    // this file, so no task is started.
    if (readers_ < pool_.maxThreadCount()) {
        ++readers_;
        pool_.start([this] { drain(); });
    }
}

void ThumbnailReader::drain() {
    for (;;) {
        QString file;
        {
            const QMutexLocker lock(&mutex_);
            if (queue_.empty()) {
                --readers_;
                return;
            }
            file = std::move(queue_.front());
            queue_.pop_front();
        }
        emit decoded(file, QImage(file, "JPEG"));
    }
}
