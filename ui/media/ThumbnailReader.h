#pragma once
// Decodes thumbnail files for the photo grid on threads of its own, so the
// GUI thread neither reads a file nor decodes a picture while it paints.
// Files asked for as shown go before those read ahead, the latest first:
// after a scroll, the screen in view comes first. Each file asked for is
// answered once by decoded(), a null image when it could not be read; the
// asker keeps track of what it asked (ItemModelPhotoIcon does).
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>

class ThumbnailReader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailReader(QObject* parent = nullptr);
    // Drops what is queued and waits for the files in hand.
    ~ThumbnailReader() override;

public slots:
    // Any thread.
    void read(const QString& file, bool shown);

signals:
    // Emitted on a reading thread: connect it queued (the default across threads).
    void decoded(const QString& file, const QImage& image);

private:
    void drain();

    QMutex mutex_;
    std::deque<QString> queue_;  // under mutex_
    int readers_ = 0;            // draining tasks started; under mutex_
    QThreadPool pool_;
};
