#!/usr/bin/env bash
# Installs the packages, then configures and builds (Ninja, ccache).
# BUILD_DIR (default build) and BUILD_TYPE (default Release) choose the tree,
# JOBS (default: the number of cores) how many compile at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}"
