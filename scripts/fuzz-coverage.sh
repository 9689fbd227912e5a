#!/usr/bin/env bash
# What the plist fuzz corpora reach of the property-list readers: builds
# plist_corpus_runner with clang's source-based coverage in a tree of its own
# (build-coverage/), reads every file of the corpora through it, one process
# a file, and prints llvm-cov's line and branch coverage of the binary and XML
# readers, then every refusal of theirs that no corpus file reached, with its
# line and reason (scripts/plist_coverage.py).
# JOBS (default: the number of cores) bounds the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=build-coverage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check -DQV_BUILD_TESTS=ON -DQV_PLIST_COVERAGE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target plist_corpus_runner --parallel "${JOBS:-$(nproc)}"
runner=$build/tests/ios/device/plist_corpus_runner
# llvm-cov and llvm-profdata of the clang that built it (llvm-14 in setup.sh).
llvm=$(dirname "$(readlink -f "$(command -v clang)")")
profiles=$build/plist-profiles
rm -rf "$profiles"
mkdir -p "$profiles"
corpora=(tests/ios/device/plist_corpus tests/ios/device/plist_differential_corpus tests/ios/device/plist_edge_corpus
  tests/ios/device/plist_refusal_corpus)
files=0
while IFS= read -r -d '' file; do
  files=$((files + 1))
  # A file that stops the reader is named; the others are still measured.
  LLVM_PROFILE_FILE="$profiles/%p.profraw" "$runner" "$file" >/dev/null || echo "reading $file failed"
done < <(find "${corpora[@]}" -type f -print0 | sort -z)
echo "$files files of ${corpora[*]}"
"$llvm/llvm-profdata" merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
rm -f "$profiles"/*.profraw
sources=(ios/device/BinaryPlistReader.cpp ios/device/XmlPlistReader.cpp ios/device/XmlPlistValues.cpp)
"$llvm/llvm-cov" export -format=text "$runner" -instr-profile="$profiles/merged.profdata" >"$profiles/coverage.json"
python3 scripts/plist_coverage.py "$profiles/coverage.json" "${sources[@]}"
