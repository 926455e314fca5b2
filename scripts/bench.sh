#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them all, or the ones named: scripts/bench.sh bench_core ...
# Arguments after "--" go to every benchmark run: scripts/bench.sh bench_road -- --benchmark_repetitions=5
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The names come from the sources, so a mistyped one is refused before anything is built.
mapfile -t known < <(sed -n 's/^[[:space:]]*velmora_benchmark(\([A-Za-z0-9_]*\).*/\1/p' "$top"/bench/*/CMakeLists.txt | sort)
known_name() { local k; for k in "${known[@]}"; do [ "$k" = "$1" ] && return 0; done; return 1; }
names=()
extra=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    extra=("$@")
    break
  fi
  names+=("$1")
  shift
done
for n in "${names[@]}"; do
  if ! known_name "$n"; then
    echo "bench.sh: unknown benchmark \"$n\"; the benchmarks are:" >&2
    printf '  %s\n' "${known[@]}" >&2
    exit 2
  fi
done
"$top/scripts/install-deps.sh"
build="${VELMORA_BENCH_BUILD:-$top/build/bench}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
cmake --build "$build" -j "$(nproc)"
[ ${#names[@]} -gt 0 ] || names=("${known[@]}")
for n in "${names[@]}"; do
  exe=$(find "$build/bench" -maxdepth 2 -type f -executable -name "$n" | head -n 1)
  echo "== $n"; "$exe" --benchmark_counters_tabular=true "${extra[@]}"
done
