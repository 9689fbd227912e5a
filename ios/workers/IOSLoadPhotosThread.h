#pragma once
// Lists a device's pictures or videos by album from its photo database,
// which is copied into the device cache ("Photos.sqlite" with the journal
// files the device has) and read from there without being changed. The
// page reads albums() and allItems() after wait().
#include "core/Photo.h"

#include <QList>
#include <QThread>

class IOSDevice;
class ProgressForm;

class IOSLoadPhotosThread : public QThread {
    Q_OBJECT
public:
    // The device-tree node kind that asks for pictures; any other asks for videos.
    static constexpr int kPictures = 15;

    IOSLoadPhotosThread(int mediaKind, IOSDevice* device, ProgressForm* form, QObject* parent = nullptr);

    // Albums by id; empty after a failure or cancel.
    const QList<_PhotoBucket>& albums() const { return albumList; }
    // Every picture or video once (by its device path), newest first; an
    // album still lists each of its own.
    QList<_Photo> allItems() const;

    // The device's own thumbnail of a file in directory (relative to the
    // media root) taken at unixTime; empty when directory is no "<n>APPLE" folder.
    static QString thumbnailPath(bool video, const QString& directory, const QString& fileName, qint64 unixTime);

protected:
    void run() override;

private:
    void load();

    int mediaKind;
    IOSDevice* device;
    ProgressForm* form;
    QList<_PhotoBucket> albumList;
};
