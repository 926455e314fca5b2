#!/usr/bin/env bash
# Builds the game (release) and starts it; arguments go to the game (e.g. --headless --frames 120).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
build="${VELMORA_RUN_BUILD:-$top/build/release}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target velmora
exec "$build/velmora" "$@"
