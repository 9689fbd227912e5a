#pragma once
// A volume at root with a given number of free bytes, in place of the
// computer's volumes while it lives.
#include "platform/VolumeProvider.h"

#include <QString>

class SmallVolume final : public VolumeProvider {
public:
    SmallVolume(const QString& root, qint64 freeBytes) : root_(root), free_(freeBytes) { setVolumeProvider(this); }
    ~SmallVolume() override { setVolumeProvider(nullptr); }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    QList<Volume> localWritableVolumes() const override { return {{root_, free_}}; }

private:
    QString root_;
    qint64 free_;
};
