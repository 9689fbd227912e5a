// Sorting a conversation list of 100k messages into the message order.
// Goal: under 200 ms (measured 65 ms).
#include "core/MsgMessage.h"
#include "core/MsgOrder.h"

#include <QList>

#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::vector<_MsgMessage> messages(qsizetype n) {
    // One database: row ids ascending, dates drifting forward with jitter, so
    // many nearby messages are out of date order.
    std::mt19937_64 rng(7);
    std::vector<_MsgMessage> all(static_cast<size_t>(n));
    qint32 clock = 400000000;
    for (qsizetype i = 0; i < n; ++i) {
        clock += int(rng() % 40);
        all[size_t(i)].sourceRowid = i + 1;
        all[size_t(i)].date = clock + int(rng() % 400) - 200;
    }
    return all;
}

void BM_SortMessages(benchmark::State& state) {
    std::vector<_MsgMessage> all = messages(state.range(0));
    QList<_MsgMessage*> input;
    for (_MsgMessage& m : all)
        input << &m;
    std::shuffle(input.begin(), input.end(), std::mt19937_64(3));
    for (auto _ : state) {
        QList<_MsgMessage*> list = input;
        list.detach();
        sortMessages(list);
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortMessages)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
