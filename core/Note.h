#pragma once
// One note. Notes have no row id: local databases find them by their
// duplicate key.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <utility>

struct _Note {
    QDateTime created;
    QDateTime modified;
    QString title;
    QString summary;
    QString content;  // HTML or plain text as the source gives it
    QString devId;    // the device the note came from
    QString srcId;

    explicit _Note(QString devId = {}, QString srcId = {}) : devId(std::move(devId)), srcId(std::move(srcId)) {}

    // Duplicate key: lower-case hex MD5 over the UTF-8 of title then content,
    // without a separator.
    QByteArray hash() const;
};
