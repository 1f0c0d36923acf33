#!/usr/bin/env bash
# Builds Pelnor and runs every test: the main build (core, desktop program,
# Qt tests under the offscreen platform), the core tests again under the
# address and undefined-behaviour sanitizers, and the fuzz targets for a
# bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

echo "== main build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 | tee -a "$summary"

echo "== core tests under sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELNOR_SANITIZE=ON \
  -DPELNOR_GUI=OFF -DPELNOR_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 -LE e2e | tee -a "$summary"

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets (bounded)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELNOR_FUZZ=ON -DPELNOR_GUI=OFF -DPELNOR_TESTS=OFF -DPELNOR_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs"
  bash fuzz/run.sh build-fuzz
fi

# One closing line over both test runs (each ctest run above must have passed to get here).
passed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$summary" |
  awk '{ n += $1 } END { print n + 0 }')
echo "tests: $passed passed, 0 failed"
