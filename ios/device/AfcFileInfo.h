#pragma once
// What the device tells of one path. An empty record (no path, no type)
// stands for a path that was not found or could not be asked about.
#include <QDateTime>
#include <QString>

class AfcFileInfo {
public:
    AfcFileInfo() = default;
    explicit AfcFileInfo(const QString& path) : path(path) {}

    // The type as the device sent it ("S_IFREG", "S_IFDIR", "S_IFLNK", ...).
    bool exists() const { return !type.isEmpty(); }
    bool isFile() const { return type.compare(QLatin1String("S_IFREG"), Qt::CaseInsensitive) == 0; }
    bool isDir() const { return type.compare(QLatin1String("S_IFDIR"), Qt::CaseInsensitive) == 0; }

    QString path;
    qint64 size = 0;  // "st_size"
    QDateTime mtime;  // "st_mtime", local time; null when the device gave none
    QString type;  // "st_ifmt"
};
