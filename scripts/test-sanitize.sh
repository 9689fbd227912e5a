#!/usr/bin/env bash
# Installs, builds the test tree with AddressSanitizer and UBSan
# (build-sanitize/: clang, QV_SANITIZE=ON) and runs the whole test suite
# there. A test ends at the first fault either finds. Leaks are not checked:
# Qt WebEngine, fontconfig and the objects Qt keeps to the end of the process
# would fail them.
# JOBS (default: the number of cores) bounds both the build and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
BUILD_DIR=build-sanitize BUILD_TYPE=Check JOBS=$jobs bash scripts/build.sh \
  -DQV_BUILD_TESTS=ON -DQV_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd build-sanitize
ctest --parallel "$jobs" --output-on-failure --timeout 600
