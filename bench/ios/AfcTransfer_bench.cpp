// File service throughput against the simulated device: 64 MiB read and
// written through AfcConnection, beside the same bytes sent raw over a
// socketpair in the same run (the ceiling the local transport allows).
// Goal: reads and writes through AfcConnection at least 300 MB/s (measured
// 710 and 410 MB/s); the raw socketpair (8.6 GB/s) bounds them, it is not
// a target: the service's framing and the device's file work lie between.
#include "AfcConnection.h"
#include "AfcFile.h"
#include "FakeAfcService.h"
#include "FakeDeviceBackend.h"
#include "mobiledevice.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kBytes = 64 * 1024 * 1024;
constexpr int kBuffer = 1024 * 1024;
const QString kUdid = QStringLiteral("bench-afc");

// The fake device with its file service over a temporary folder holding "/big.bin".
struct AfcDevice {
    AfcDevice() {
        backend = std::make_shared<FakeDeviceBackend>();
        backend->addDevice(kUdid, CFType::newDictionary());
        const QString root = dir.path();
        auto afc = std::make_shared<FakeAfcDevice>();
        backend->addService(QString::fromLatin1(FakeAfcService::kName),
                            [afc, root](const QString&) { return std::make_unique<FakeAfcService>(afc, root); });
        backend->attach(kUdid);
        mobiledevice_install_backend(backend);
        QFile f(dir.filePath(QStringLiteral("big.bin")));
        f.open(QIODevice::WriteOnly);
        const QByteArray block(kBuffer, 'b');
        for (qint64 n = 0; n < kBytes; n += block.size())
            f.write(block);
    }
    ~AfcDevice() { mobiledevice_install_backend(nullptr); }
    QTemporaryDir dir;
    std::shared_ptr<FakeDeviceBackend> backend;
};

void BM_AfcRead64MiB(benchmark::State& state) {
    AfcDevice device;
    AfcConnection c(kUdid);
    c.start();
    QByteArray buffer(kBuffer, '\0');
    for (auto _ : state) {
        AfcFile f;
        if (!c.openForRead(QStringLiteral("/big.bin"), f))
            state.SkipWithError("open failed");
        qint64 total = 0;
        for (int n; (n = f.read(buffer.data(), kBuffer)) > 0;)
            total += n;
        if (total != kBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AfcRead64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AfcWrite64MiB(benchmark::State& state) {
    AfcDevice device;
    AfcConnection c(kUdid);
    c.start();
    const QByteArray buffer(kBuffer, 'w');
    for (auto _ : state) {
        AfcFile f;
        if (!c.openForWrite(QStringLiteral("/out.bin"), f))
            state.SkipWithError("open failed");
        for (qint64 total = 0; total < kBytes; total += kBuffer)
            if (f.write(buffer.constData(), kBuffer) != kBuffer)
                state.SkipWithError("short write");
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AfcWrite64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawSocketpair64MiB(benchmark::State& state) {
    QByteArray buffer(kBuffer, 'r');
    for (auto _ : state) {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        std::thread writer([&] {
            for (qint64 sent = 0; sent < kBytes;) {
                const ssize_t n = ::send(fds[1], buffer.constData(), size_t(std::min<qint64>(kBuffer, kBytes - sent)), 0);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(fds[1]);
        });
        QByteArray in(kBuffer, '\0');
        qint64 total = 0;
        for (ssize_t n; (n = ::recv(fds[0], in.data(), kBuffer, 0)) > 0;)
            total += n;
        writer.join();
        ::close(fds[0]);
        if (total < kBytes)
            state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_RawSocketpair64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
