#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer + UBSan (plus the fuzz targets) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
build="${VELMORA_TEST_BUILD:-$top/build/test}"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF -DVELMORA_BENCH_CHECK=ON
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}"
# The leak checker stops every thread at exit; llvmpipe's worker threads can crash its tracer, and
# single-threaded rasterising also keeps parallel tests from oversubscribing the cores.
export LP_NUM_THREADS="${LP_NUM_THREADS:-1}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
