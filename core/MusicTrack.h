#pragma once
// One music file or ringtone of a device: a plain value.
#include <QDateTime>
#include <QString>

struct _MusicTrack {
    QString id;          // the source's identifier (iOS media library key)
    QString name;        // title shown in lists
    QDateTime modified;
    QString path;        // device path
    qint64 size = 0;     // bytes
    qint32 duration = 0; // whole seconds
};
