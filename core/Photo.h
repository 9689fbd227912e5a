#pragma once
// Pictures and videos of a device, and their albums: plain values.
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

struct _Photo {
    QString name;        // file name, shown under the thumbnail
    QDateTime date;      // modification or creation time as the source gives it
    QString id;          // the source's identifier (iOS database key, Android media id)
    QString thumbPath;   // device path of a ready-made thumbnail, else path
    QString path;        // device path of the file
    QString albumName;
    qint64 albumId = 0;
};

struct _PhotoBucket {
    qint64 id = 0;
    QString name;
    QList<_Photo> photos;

    explicit _PhotoBucket(qint64 id = 0, QString name = {}) : id(id), name(std::move(name)) {}
};

// Album names ascending by UTF-16 code units (case-sensitive).
bool photoBucketNameLessThan(const _PhotoBucket& a, const _PhotoBucket& b);
// Newest first.
bool photoLaterFirst(const _Photo& a, const _Photo& b);
