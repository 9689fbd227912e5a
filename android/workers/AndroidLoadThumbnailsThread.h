#pragma once
// Fetches small pictures of a phone's photos and videos for the photos
// page's icon grid from the companion app's "image-thumbnails" service, one
// after the other on one connection, into "thumbnails" of the phone's cache
// folder, each named after the MD5 of its device path. Files already there
// are not fetched again. No dialog: failures go to the log only.
//
// The page owns one thread for its life: stop() (on the GUI thread), fill
// paths in grid-row order, start(); refresh(row) tells the grid which row's
// picture was just written. stop() ends even a stalled wait within
// CancelScope::kSliceMs. A reply is capped at kMaxThumbnailBytes, and each
// file is written whole or not at all. The connection lives on the thread
// and is closed at the end of each run.
#include <QDir>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class AndroidDevice;
class QTcpSocket;

class AndroidLoadThumbnailsThread : public QThread {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxThumbnailBytes = 8 << 20;
    static constexpr int kSide = 128;

    // Creates the thumbnail folder. device must outlive the thread.
    AndroidLoadThumbnailsThread(const AndroidDevice* device, QObject* parent);
    ~AndroidLoadThumbnailsThread() override;

    // The thumbnail file of a device path. Any thread.
    QString thumbnailFile(const QString& devicePath) const;
    // Ends a run (waiting for it) and empties the queue. GUI thread.
    void stop();

    // Device paths, one per grid row; changed only while no run is going.
    QList<QString> paths;

signals:
    void refresh(int index);

protected:
    void run() override;

private:
    QByteArray fetch(QTcpSocket* socket, const QString& path);
    void save(const QByteArray& bytes, const QString& file, int index);

    const AndroidDevice* device_;
    QDir folder_;
    std::atomic<bool> stopFlag_{false};
};
