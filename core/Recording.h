#pragma once
// One voice recording of an iOS device: a plain value.
#include <QDateTime>
#include <QString>

struct _Recording {
    QDateTime date;       // when it was recorded
    qint32 duration = 0;  // whole seconds
    QString path;         // path on the device's media file service (below the media folder)
};
