#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer + UBSan (plus the fuzz targets) and runs every
# test; arguments go to ctest. Ends with the time taken, the ten slowest tests, then CTest's summary.
set -euo pipefail
started=$(date +%s)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
build="${VELMORA_TEST_BUILD:-$top/build/test}"
# The benchmarks are only compiled here (scripts/bench.sh builds and runs them).
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON \
  -DVELMORA_BENCH=OFF -DVELMORA_BENCH_CHECK=ON
# nproc counts only the cores this process may use (taskset, a container's CPU set).
cmake --build "$build" -j "$(nproc)"
built=$(date +%s)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}"
# The leak checker stops every thread at exit; llvmpipe's worker threads can crash its tracer, and
# single-threaded rasterising also keeps parallel tests from oversubscribing the cores.
export LP_NUM_THREADS="${LP_NUM_THREADS:-1}"
cd "$build"
# CTest's lines pass through as they come; its summary (from "NN% tests passed" on) is held back
# until the times are printed, so the summary stays the last thing a CI log shows. The exit status
# is CTest's.
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@" 2>&1 |
  awk -v started="$started" -v built="$built" '
    function span(seconds) { return sprintf("%d min %02d s", int(seconds / 60), seconds % 60) }
    /^[0-9]+% tests passed/ { held = 1 }
    held { summary = summary $0 "\n"; next }
    { print; fflush() }
    / Test +#[0-9]+: / && / sec$/ {
      name = $0; sub(/^.* Test +#[0-9]+: /, "", name); sub(/ .*$/, "", name)
      count++; names[count] = name; times[count] = $(NF - 1) + 0
    }
    END {
      if (count > 0) print "\nThe slowest tests:"
      for (rank = 1; rank <= 10 && rank <= count; rank++) {
        slowest = 0
        for (i = 1; i <= count; i++)
          if (!(i in shown) && (slowest == 0 || times[i] > times[slowest])) slowest = i
        shown[slowest] = 1
        printf "%9.2f s  %s\n", times[slowest], names[slowest]
      }
      "date +%s" | getline finished
      printf "\nBuild %s, tests %s, in all %s\n\n", span(built - started), span(finished - built), span(finished - started)
      printf "%s", summary
    }'
