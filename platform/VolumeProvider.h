#pragma once
// The computer's volumes that may hold a device backup: local, writable,
// non-removable file systems. One process-wide instance; tests put a fake in
// its place.
#include <QList>
#include <QString>

struct Volume {
    QString rootPath;  // absolute, the volume's mount point
    // Bytes the calling user may still write; a failed query counts as 0, so
    // such a volume never looks roomier than a readable one.
    qint64 freeBytes = 0;
};

class VolumeProvider {
public:
    virtual ~VolumeProvider() = default;
    // In a stable order (the first of equals wins a choice).
    virtual QList<Volume> localWritableVolumes() const = 0;
    // Bytes the calling user may still write on the volume that holds path
    // (an existing file or folder): those of the listed volume whose root
    // holds it, the deepest such, else (a volume left out of the list, such
    // as a memory file system) the system's answer; a failed query counts
    // as 0.
    virtual qint64 freeBytes(const QString& path) const;
};

// Room the program leaves free for the rest of the system when it fills its
// own cache with what a device sends (the file relay): a job that would take
// more fails. A folder the user chose takes whatever fits.
inline constexpr qint64 kKeepFreeBytes = qint64(256) << 20;

// The current provider (the mounted volumes unless replaced). Not owned by the caller.
VolumeProvider& volumeProvider();
// Replaces the provider; nullptr restores the system one. The caller keeps ownership.
void setVolumeProvider(VolumeProvider* provider);
