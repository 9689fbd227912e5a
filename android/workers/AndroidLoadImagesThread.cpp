/*
 * Reads the "images" or "videos" service batch by batch and groups each parsed photo into
 * albumMap_ by album id; allItems and albums then flatten and sort that map. Cancel is checked for
 * each item, and each batch's "$end:" is answered with "$batch:".
 */
#include "AndroidLoadImagesThread.h"

#include "android/medialines.h"

#include <algorithm>
#include <stdexcept>

AndroidLoadImagesThread::AndroidLoadImagesThread(int mediaKind, const AndroidDevice* device, ProgressForm* progress,
                                                 QObject* parent)
    : AndroidLoadThread(device, nullptr, progress, parent), mediaKind_(mediaKind) {}

void AndroidLoadImagesThread::load() {
    // A rerun starts empty; a failed run keeps what came before the failure.
    albumMap_.clear();
    const bool pictures = mediaKind_ == kPictures;
    const QString prefix = pictures ? QStringLiteral("$img:") : QStringLiteral("$video:");
    openService(pictures ? QStringLiteral("images") : QStringLiteral("videos"));
    // The count only feeds the progress text.
    const int total = countOf(expectLine(QStringLiteral("$count:")));
    int count = 0;
    for (;;) {
        const QString line = readLine();
        if (line.startsWith(QLatin1String("$end:")))
            break;
        if (!line.startsWith(QLatin1String("$batch:")))
            throw std::runtime_error(QStringLiteral("invalid command($bye:,$batch:), %1").arg(line).toStdString());
        for (;;) {
            const QString item = readLine();
            if (item.startsWith(QLatin1String("$end:")))
                break;
            if (!item.startsWith(prefix))
                throw std::runtime_error(
                    QStringLiteral("invalid command($end:,%1), %2").arg(prefix, item).toUtf8().toStdString());
            checkCancelled();
            ++count;
            reportItem(count, total, tr("Images:%1/%2").arg(count).arg(total));
            const std::optional<_Photo> photo = medialines::parsePhoto(item.mid(prefix.size()).split(QLatin1Char(',')));
            if (!photo)
                refuse(QStringLiteral("invalid %1, %2").arg(prefix, item));
            // The first photo of an album names it; later photos with another name do not rename
            // it.
            auto album = albumMap_.find(photo->albumId);
            if (album == albumMap_.end())
                album = albumMap_.insert(photo->albumId, _PhotoBucket(photo->albumId, photo->albumName));
            album->photos.append(*photo);
        }
        send(QStringLiteral("$batch:"));
    }
    send(QStringLiteral("$bye:"));
}

QList<_Photo> AndroidLoadImagesThread::allItems() const {
    QList<_Photo> photos;
    for (const _PhotoBucket& album : albumMap_)
        photos += album.photos;
    // The map iterates by ascending album id with photos in arrival order; the stable sort keeps
    // that order among photos that photoLaterFirst ranks equal.
    std::stable_sort(photos.begin(), photos.end(), photoLaterFirst);
    return photos;
}

QList<_PhotoBucket> AndroidLoadImagesThread::albums() const {
    QList<_PhotoBucket> list = albumMap_.values();
    // Albums with equal names stay in ascending id order.
    std::stable_sort(list.begin(), list.end(), photoBucketNameLessThan);
    return list;
}
