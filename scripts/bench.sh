#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them all, or the ones named: scripts/bench.sh bench_core ...
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
build="${VELMORA_BENCH_BUILD:-$top/build/bench}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
cmake --build "$build" -j "$(nproc)"
names=("$@")
[ ${#names[@]} -gt 0 ] || mapfile -t names < <(find "$build/bench" -maxdepth 2 -type f -executable -name 'bench_*' -printf '%f\n' | sort)
for n in "${names[@]}"; do
  exe=$(find "$build/bench" -maxdepth 2 -type f -executable -name "$n" | head -n 1)
  echo "== $n"; "$exe" --benchmark_counters_tabular=true
done
