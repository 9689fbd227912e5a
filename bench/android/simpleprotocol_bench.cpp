// Throughput of the companion-app line protocol over loopback, against the
// simulated app: file blocks of 512 KiB each waiting for its "." (MB/s), and
// readLine over a dump of 200k data lines (lines/s).
// Goal: blocks at least 100 MB/s and data lines at least 1M lines/s
// (measured 213 MB/s and 3.5M lines/s).
#include "android/AndroidDevice.h"
#include "android/simpleprotocol.h"

#include "SimCompanionApp.h"
#include "SimSession.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>

namespace sp = simpleprotocol;

namespace {

// Size of the file sent per iteration of BM_BlockTransfer: 64 << 20 = 67,108,864 bytes.
// SetBytesProcessed multiplies it by the iteration count to give the MB/s figure.
constexpr qint64 kFileBytes = 64 << 20;
// The "lines" service sends this many lines and BM_ReadLine reads back exactly this many before
// sending "$bye:". Both sides use the one constant so the reader stops at the end of the dump.
constexpr int kLines = 200000;

// Pairs the simulated app with a device aimed at it. Both services are registered, then the port
// returned by sim.start() is stored in the device so open() connects over loopback.
struct Phone {
    SimCompanionApp sim;
    AndroidDevice device;
    Phone() {
        // Receives files until one comes back empty, then waits for "$bye:". BM_BlockTransfer ends
        // its run in that order: an empty sendFile, then "$bye:".
        sim.setService(QStringLiteral("sink"), [](SimSession& s) {
            for (;;) {
                if (s.receiveFile().isEmpty())
                    break;  // an empty file ends the run
            }
            s.expect("$bye:");
        });
        // Builds the whole dump in memory before sending it with one sendRaw. The reader therefore
        // measures line splitting on data that is already queued, not the app producing lines.
        sim.setService(QStringLiteral("lines"), [](SimSession& s) {
            QByteArray dump;
            for (int i = 0; i < kLines; ++i)
                dump += "$call:" + QByteArray::number(i) + ",MTIzNDU2Nzg5,1700000000000,60,1\n";
            s.sendRaw(dump);
            s.expect("$bye:");
        });
        device.wifi = true;
        device.host = QStringLiteral("127.0.0.1");
        device.port = sim.start();
    }
    // Each call puts a fresh sp::nextLocalPort() into the service URL, with 10000 as the open
    // argument. The caller owns the returned socket.
    std::unique_ptr<QTcpSocket> open(const QString& service) {
        return std::unique_ptr<QTcpSocket>(device.openService(
            QStringLiteral("backup://127.0.0.1:%1/%2").arg(sp::nextLocalPort()).arg(service), 10000));
    }
};

// Sends each block as a "$block:" header carrying its size, then the raw bytes, then waits for
// ".". The last block is shorter when the size is not a multiple of kSendBlockBytes. Empty data
// skips the loop and sends only the closing ".", which is the empty file that ends the sink's
// loop.
void sendFile(QTcpSocket* s, const QByteArray& data) {
    for (qint64 at = 0; at < data.size(); at += sp::kSendBlockBytes) {
        const qint64 n = std::min<qint64>(sp::kSendBlockBytes, data.size() - at);
        sp::sendCommand(s, QStringLiteral("$block:"), QString::number(n), false, -1);
        sp::writeAll(s, data.constData() + at, n, true, -1);
        // Waiting for "." after every block makes each block a full round trip, so the throughput
        // includes the loopback latency.
        sp::expectCommand(s, QStringLiteral("."), -1);
    }
    sp::sendCommand(s, QStringLiteral("."), QString(), true, -1);
    sp::expectCommand(s, QStringLiteral("$file:"), -1);
}

void BM_BlockTransfer(benchmark::State& state) {
    Phone phone;
    auto socket = phone.open(QStringLiteral("sink"));
    const QByteArray data(kFileBytes, 'x');
    for (auto _ : state)
        sendFile(socket.get(), data);
    // The empty file and "$bye:" are sent after the timed loop, so they stay out of the timing.
    sendFile(socket.get(), {});
    sp::sendCommand(socket.get(), QStringLiteral("$bye:"), QString(), true, -1);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_BlockTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLine(benchmark::State& state) {
    Phone phone;
    for (auto _ : state) {
        // A new connection each iteration, since the service sends its dump once per session and
        // then only expects "$bye:".
        auto socket = phone.open(QStringLiteral("lines"));
        qint64 chars = 0;
        for (int i = 0; i < kLines; ++i)
            chars += sp::readLine(socket.get(), -1).size();
        // Consuming the summed sizes keeps the reads from being optimised away.
        benchmark::DoNotOptimize(chars);
        sp::sendCommand(socket.get(), QStringLiteral("$bye:"), QString(), true, -1);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
