#pragma once
// A fresh temporary folder per benchmark iteration whose removal stays
// outside the timing: the folder of the iteration before goes while the
// timing is paused, the last one after the loop.
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

class IterationFolder {
public:
    explicit IterationFolder(benchmark::State& state) : state_(state) {}

    // Call with the timing running, at the start of an iteration.
    QDir next() {
        state_.PauseTiming();
        dir_.reset();
        dir_.emplace();
        state_.ResumeTiming();
        return QDir(dir_->path());
    }

private:
    benchmark::State& state_;
    std::optional<QTemporaryDir> dir_;
};
