#!/usr/bin/env bash
# Installs, builds the test tree (build-check/) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-check BUILD_TYPE=Check bash scripts/build.sh
cd build-check
ctest --parallel "$(nproc)" --output-on-failure --timeout 300
