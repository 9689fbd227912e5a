#pragma once
// A simulated file relay ("com.apple.mobile.file_relay"): it reads the one
// request, records the sources asked for, answers with its status text and,
// when that is "Acknowledged" in any letter case, sends a gzip-compressed
// cpio archive of its files (made with libarchive) and closes.
#include "FakeService.h"
#include "FakeStall.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>

class FakeServicePeer;

struct FakeRelayFile {
    QString path;  // inside the archive, such as "var/mobile/Library/SMS/sms.db"
    QByteArray content;
};

class FakeFileRelayDevice {
public:
    QString status = QStringLiteral("Acknowledged");
    QList<FakeRelayFile> files;
    FakeStall stall;  // armed: the request is never acknowledged

    void recordSources(const QStringList& sources);
    QStringList sources() const;

private:
    mutable std::mutex mutex_;
    QStringList sources_;
};

class FakeFileRelayService final : public FakeService {
public:
    inline static const char kName[] = "com.apple.mobile.file_relay";
    // device: set up before the service starts; only its sources change afterwards.
    explicit FakeFileRelayService(std::shared_ptr<FakeFileRelayDevice> device) : device_(std::move(device)) {}
    void serve(FakeServicePeer& peer) override;
    // The archive the service sends for files.
    static QByteArray archive(const QList<FakeRelayFile>& files);

private:
    std::shared_ptr<FakeFileRelayDevice> device_;
};
