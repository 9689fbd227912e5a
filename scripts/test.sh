#!/usr/bin/env bash
# Installs, builds the test tree (build-check/: clang, with the tests, benchmarks
# and fuzz targets) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-check BUILD_TYPE=Check bash scripts/build.sh \
  -DQV_BUILD_TESTS=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cd build-check
ctest --parallel "$(nproc)" --output-on-failure --timeout 300
