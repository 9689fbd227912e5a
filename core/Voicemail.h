#pragma once
// One voicemail of an iPhone, read from a device backup: a plain value.
#include <QDateTime>
#include <QString>
#include <QVariant>

struct _Voicemail {
    QDateTime date;       // arrival
    QString sender;       // the caller's number as stored
    qint32 duration = 0;  // whole seconds
    QString fileName;     // name of its audio file in the backup; empty when the backup has none
    // Handle of that file's entry in the backup's manifest as a 64-bit integer
    // (0: none); valid while the manifest lives. The backup layer gives it meaning.
    QVariant audioNode = QVariant::fromValue<qlonglong>(0);
};
