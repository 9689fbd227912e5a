#pragma once
// The fake device with its scripted synchronisation peer, a cache folder and
// helpers to build the records the device sends.
#include "FakeDeviceLink.h"
#include "FakeSyncService.h"
#include "IosFixture.h"
#include "TestHelpers.h"
#include "WorkerRun.h"
#include "ios/device/IOSDevice.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QVariant>

#include <utility>

namespace syncfixture {

using Values = std::initializer_list<std::pair<const char*, CFType>>;

inline CFType str(const QString& s) { return CFType::fromString(s); }
inline CFType num(int n) { return CFType::fromInt(n); }
inline CFType gmt(const QString& iso) {
    return CFType::fromDateTime(QDateTime::fromString(iso, Qt::ISODate));
}
inline CFType array(std::initializer_list<QString> items) {
    CFType a = CFType::newArray();
    for (const QString& s : items)
        a.append(str(s));
    return a;
}
// One record of an entity ("" leaves the entity name out).
inline CFType record(const QString& entity, Values values) {
    CFType r = CFType::newDictionary();
    if (!entity.isEmpty())
        r.set(QStringLiteral("com.apple.syncservices.RecordEntityName"), str(entity));
    for (const auto& [key, value] : values)
        r.set(QString::fromUtf8(key), value);
    return r;
}
// A batch: record id -> record, in the order given.
inline CFType batch(std::initializer_list<std::pair<QString, CFType>> records) {
    CFType b = CFType::newDictionary();
    for (const auto& [id, r] : records)
        b.set(id, r);
    return b;
}

}  // namespace syncfixture

class SyncFixture : public IosFixture {
protected:
    void SetUp() override {
        IosFixture::SetUp();
        ASSERT_TRUE(tmp.isValid());
        sync = std::make_shared<FakeSyncDevice>();
        auto peer = sync;
        backend->addService(QString::fromLatin1(FakeSyncService::kName),
                            [peer](const QString&) { return std::make_unique<FakeSyncService>(peer); });
        device.device = kUdid;
        device.uniqueDeviceId = kUdid;
    }
    void play(const QList<CFType>& batches) {
        FakeSyncScript s;
        s.batches = batches;
        sync->setScript(s);
    }
    QString cache(const QString& name) const { return tmp.filePath(name); }
    // The names of the messages the device received once it heard at least n.
    QStringList heard(qsizetype n) {
        QStringList names;
        testutil::waitUntil([&] { return (names = sync->receivedNames()).size() >= n; });
        return names;
    }

    QTemporaryDir tmp;
    std::shared_ptr<FakeSyncDevice> sync;
    IOSDevice device;
};
