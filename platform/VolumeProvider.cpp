#include "VolumeProvider.h"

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
};

MountedVolumes mountedVolumes;
std::atomic<VolumeProvider*> current{&mountedVolumes};

}  // namespace

VolumeProvider& volumeProvider() { return *current.load(); }

void setVolumeProvider(VolumeProvider* provider) { current.store(provider ? provider : &mountedVolumes); }
