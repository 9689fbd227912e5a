#include "VolumeProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>

namespace {

bool isLocalKind(const QByteArray& type) {
    // Network, memory and pseudo file systems never hold a backup that must
    // survive a restart or stay on this computer.
    static const QByteArrayList excluded{"tmpfs", "devtmpfs", "ramfs", "proc", "sysfs", "cgroup", "cgroup2",
                                         "devpts", "autofs", "squashfs", "nfs", "nfs4", "cifs", "smb3",
                                         "smbfs", "fuse.sshfs", "9p", "afs"};
    return !excluded.contains(type);
}

// The kernel's "removable" flag of the block device under a volume (its own
// entry or, for a partition, its disk's); false when there is none to read.
bool isRemovable(const QByteArray& device) {
    if (!device.startsWith("/dev/"))
        return false;
    const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(QString::fromLocal8Bit(device)).fileName())
                              .canonicalFilePath();
    if (block.isEmpty())
        return false;
    for (const QString& dir : {block, QFileInfo(block).path()}) {
        QFile flag(dir + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

qint64 systemFreeBytes(const QString& path) {
    const QStorageInfo info(path);
    return info.isValid() && info.isReady() ? std::max<qint64>(0, info.bytesAvailable()) : 0;
}

class MountedVolumes final : public VolumeProvider {
public:
    QList<Volume> localWritableVolumes() const override {
        QList<Volume> out;
        for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
            if (!info.isValid() || !info.isReady() || info.isReadOnly() || !isLocalKind(info.fileSystemType()) ||
                isRemovable(info.device()))
                continue;
            out.append({info.rootPath(), std::max<qint64>(0, info.bytesAvailable())});
        }
        return out;
    }
    // The volume itself, also where a listed one is mounted above it.
    qint64 freeBytes(const QString& path) const override { return systemFreeBytes(path); }
};

MountedVolumes mountedVolumes;
std::atomic<VolumeProvider*> current{&mountedVolumes};

}  // namespace

qint64 VolumeProvider::freeBytes(const QString& path) const {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    qint64 free = 0;
    qsizetype deepest = -1;
    for (const Volume& v : localWritableVolumes()) {
        const QString root = QDir::cleanPath(v.rootPath);
        const bool holds =
            absolute == root || absolute.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (holds && root.size() > deepest) {
            deepest = root.size();
            free = v.freeBytes;
        }
    }
    return deepest >= 0 ? free : systemFreeBytes(absolute);
}

VolumeProvider& volumeProvider() { return *current.load(); }

void setVolumeProvider(VolumeProvider* provider) { current.store(provider ? provider : &mountedVolumes); }
