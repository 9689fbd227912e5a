// Throughput of the framed property-list transport and of property-list
// parsing: one device message round trip through the echo service, and
// parsing a large binary list as backup manifests and device replies are.
// Goal: a round trip of 10 records under 1 ms (measured 0.10 ms), of 1k
// records under 20 ms (9.4 to 10.6 ms XML, 4.5 to 5.4 binary); parsing at
// least 50 MB/s (350 to 365 MB/s).
#include "CFType.h"
#include "EchoPlistService.h"
#include "FakeDeviceBackend.h"
#include "PlistNode.h"
#include "ServiceConnection.h"
#include "mobiledevice.h"
#include "mobiledevice_socket.h"

#include <benchmark/benchmark.h>

namespace {

CFType recordsMessage(int records) {
    CFType list = CFType::newArray();
    for (int i = 0; i < records; ++i) {
        CFType r = CFType::newDictionary();
        r.set(QStringLiteral("Name"), CFType::fromString(QStringLiteral("Contact %1").arg(i)))
            .set(QStringLiteral("Number"), CFType::fromString(QStringLiteral("+4930%1").arg(i)))
            .set(QStringLiteral("Photo"), CFType::fromByteArray(QByteArray(256, 'p')));
        list.append(r);
    }
    CFType msg = CFType::newArray();
    msg.append(CFType::fromString(QStringLiteral("SDMessageProcessChanges"))).append(list);
    return msg;
}

void BM_EchoRoundTrip(benchmark::State& state) {
    const QString udid = QStringLiteral("bench-device");
    auto backend = std::make_shared<FakeDeviceBackend>();
    backend->addDevice(udid, CFType::newDictionary());
    backend->addService<EchoPlistService>(QString::fromLatin1(EchoPlistService::kName));
    backend->attach(udid);
    mobiledevice_install_backend(backend);
    std::unique_ptr<ServiceConnection> c = mobiledevice_start_service(udid, EchoPlistService::kName);
    const CFType msg = recordsMessage(int(state.range(0)));
    const bool binary = state.range(1) != 0;
    for (auto _ : state) {
        mobiledevice_sendmsg(*c, msg, binary, kDeviceMessageTimeoutMs);
        benchmark::DoNotOptimize(mobiledevice_recmsg(*c, msg, kDeviceMessageTimeoutMs));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    c.reset();
    mobiledevice_install_backend(nullptr);
}
BENCHMARK(BM_EchoRoundTrip)->Args({10, 0})->Args({1000, 0})->Args({1000, 1});

void BM_ParseBinaryList(benchmark::State& state) {
    const QByteArray bytes = recordsMessage(int(state.range(0))).toPlistData(CFType::BinaryFormat);
    for (auto _ : state) {
        const PlistNode root = PlistNode::fromData(bytes);
        benchmark::DoNotOptimize(root.at(1).at(int(state.range(0)) - 1).value(QStringLiteral("Name")).toString());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseBinaryList)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
