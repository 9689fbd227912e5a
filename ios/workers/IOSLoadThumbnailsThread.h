#pragma once
// Fetches 128 x 128 thumbnails of a device's pictures and videos into the
// device cache ("thumbnails", one JPEG per device path, named by the MD5 of
// the path) beside the GUI, without a dialog: the page sets the queue while
// the thread is stopped, starts it, and stop()s it before changing the queue
// or going away. Each file written is announced by refresh(position).
//
// The device's own thumbnail is used when it has one, else the file itself;
// a source above 32 MiB is skipped rather than read into memory, and a
// thumbnail is written whole or not at all.
//
// stop() reaches the device waits as a dialog's Cancel does (ServiceAbort):
// the page waits at most for the device step under way.
#include "core/Photo.h"

#include <QDir>
#include <QList>
#include <QThread>

#include <atomic>
#include <mutex>

class IOSDevice;
class ServiceAbort;

class IOSLoadThumbnailsThread : public QThread {
    Q_OBJECT
public:
    static constexpr qint64 kMaxSource = 32 * 1024 * 1024;

    explicit IOSLoadThumbnailsThread(IOSDevice* device, QObject* parent = nullptr);

    // Only while the thread is not running.
    void setQueue(const QList<_Photo>& items) { queue = items; }
    // The item's thumbnail file, whether or not it exists.
    QString thumbnailFile(const _Photo& item) const;
    // Stops a running thread at its next check and waits for it; returns at once otherwise.
    void stop();

signals:
    void refresh(int position);

protected:
    void run() override;

private:
    bool stopping() const { return stopFlag.load(std::memory_order_relaxed); }
    void fetch();

    QList<_Photo> queue;
    IOSDevice* device;
    std::atomic<bool> stopFlag{false};
    std::mutex abortLock;
    ServiceAbort* runAbort = nullptr;  // under abortLock: the running fetch's, or none
    QDir thumbnails;
};
