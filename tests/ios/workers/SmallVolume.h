#pragma once
// A volume at root with little room beyond what a job must leave free, in
// place of the computer's volumes while it lives.
#include "platform/VolumeProvider.h"

#include <QString>

class SmallVolume final : public VolumeProvider {
public:
    SmallVolume(const QString& root, qint64 roomBeyondReserve) : root_(root), room_(roomBeyondReserve) {
        setVolumeProvider(this);
    }
    ~SmallVolume() override { setVolumeProvider(nullptr); }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    QList<Volume> localWritableVolumes() const override { return {{root_, kKeepFreeBytes + room_}}; }

private:
    QString root_;
    qint64 room_;
};
