#pragma once
// A simulated file service ("com.apple.afc") over a folder of the host: every
// device path is taken below that folder (and refused when it would leave
// it). It records each request's header and parameters, and can be told to
// answer file reads wrongly (a reply shorter than its header says, one
// longer than was asked, one of an unknown kind, or reads that go on past
// the file's end), to add names to a folder's listing, and to fail the
// listing or the stat of a path.
//
// FakeHouseArrestService answers VendContainer for the apps it knows with
// the same file service rooted at the app's folder.
#include "FakeService.h"
#include "FakeStall.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

class FakeServicePeer;

struct FakeAfcRequest {
    quint64 entireLength = 0;
    quint64 thisLength = 0;
    quint64 packetNumber = 0;
    quint64 operation = 0;
    QByteArray header;  // the 40 bytes as they came
    QByteArray params;  // inside this length
    qint64 dataLength = 0;  // a write's bytes after this length
};

// What the service threads and the test share: the recorded requests and the fault to play.
class FakeAfcDevice {
public:
    // Overlong: past the file's end, reads go on with filler bytes, up to
    // kOverlongBytes of them on one connection, as a file that never ends.
    enum class ReadFault { None, ShortReply, OversizedReply, UnknownReply, Overlong };
    static constexpr qint64 kOverlongBytes = 16 << 20;
    static constexpr quint64 kStatusNotFound = 8;
    static constexpr quint64 kStatusFailed = 1;

    void setReadFault(ReadFault fault);
    ReadFault readFault() const;
    // name goes on the wire after the real entries whenever the folder at
    // devicePath is listed, as a hostile device would send it.
    void addListingName(const QString& devicePath, const QByteArray& name);
    QList<QByteArray> listingNames(const QString& devicePath) const;
    // The listing, or the stat, of devicePath answers a failure status from now on.
    void failListing(const QString& devicePath);
    void failStat(const QString& devicePath);
    bool isFailing(quint64 operation, const QString& devicePath) const;
    void record(const FakeAfcRequest& request);
    QList<FakeAfcRequest> requests() const;
    // The recorded requests of one operation.
    QList<FakeAfcRequest> requests(quint64 operation) const;
    void clearRequests();

    FakeStall stall;  // armed: a request gets no answer

private:
    mutable std::mutex mutex_;
    ReadFault fault_ = ReadFault::None;
    QList<FakeAfcRequest> requests_;
    QHash<QString, QList<QByteArray>> listingNames_;
    QSet<QString> failingListings_;
    QSet<QString> failingStats_;
};

class FakeAfcService final : public FakeService {
public:
    inline static const char kName[] = "com.apple.afc";
    FakeAfcService(std::shared_ptr<FakeAfcDevice> device, const QString& root)
        : device_(std::move(device)), root_(root) {}
    void serve(FakeServicePeer& peer) override;

    // The wire format, for scripted peers in tests: one request (false at the
    // end of the stream) and one reply. announcedExtra is added to the
    // reply's entire length without sending those bytes.
    static bool readRequest(FakeServicePeer& peer, FakeAfcRequest& request, QByteArray* data = nullptr);
    static bool writeReply(FakeServicePeer& peer, quint64 operation, const QByteArray& payload,
                           qint64 announcedExtra = 0);
    static bool writeStatus(FakeServicePeer& peer, quint64 code);

private:
    std::shared_ptr<FakeAfcDevice> device_;
    QString root_;
};

class FakeHouseArrestService final : public FakeService {
public:
    inline static const char kName[] = "com.apple.mobile.house_arrest";
    // containers: app identifier -> its container folder on the host.
    FakeHouseArrestService(std::shared_ptr<FakeAfcDevice> device, QHash<QString, QString> containers)
        : device_(std::move(device)), containers_(std::move(containers)) {}
    void serve(FakeServicePeer& peer) override;

private:
    std::shared_ptr<FakeAfcDevice> device_;
    QHash<QString, QString> containers_;
};
