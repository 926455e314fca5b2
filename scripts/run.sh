#!/usr/bin/env bash
# Builds the game (release) and starts it; arguments go to the game (e.g. --headless --frames 120).
# When nothing changed since the last build it starts the game at once: no package queries (see
# install-deps.sh), no CMake run, no Ninja run.
set -euo pipefail
top=${BASH_SOURCE[0]%/*}/..
[ "$top" != "${BASH_SOURCE[0]}/.." ] || top=..
"$top/scripts/install-deps.sh"
build="${VELMORA_RUN_BUILD:-$top/build/release}"
# Touched when a build started from here succeeded. A source, asset or build rule newer than it
# (editors and git both give what they write the current time) means Ninja has work to check;
# find fails as soon as it meets one.
stamp="$build/.run-built"
if [ ! -f "$stamp" ] || [ ! -x "$build/velmora" ] ||
   ! find "$top/CMakeLists.txt" "$top/cmake" "$top/SourceCode" "$top/Resources" "$top/tools" \
          -newer "$stamp" -exec false {} +; then
  if [ ! -f "$build/build.ninja" ]; then
    echo "run.sh: first build of the game in $(realpath -m "$build") (assets another build folder" \
         "made come from the asset cache); later starts rebuild only what changed"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
  fi
  # Stamped as the build starts, so a file saved while it runs is seen next time.
  touch "$stamp.new"
  # The game and everything it reads at start; Ninja re-runs CMake itself when a build rule changed.
  ninja -C "$build" velmora velmora_packs velmora_images
  mv "$stamp.new" "$stamp"
fi
exec "$build/velmora" "$@"
