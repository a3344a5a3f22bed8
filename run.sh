#!/usr/bin/env bash
# Builds Lumora (Release, -O3) and plays a game: ./run.sh [GAME_DIR] [lumora options]
# Without GAME_DIR the bundled demo plays. With no display it runs headless and
# prints the story text.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages "${LUMORA_PACKAGES[@]}"

# The build is quiet unless it fails; then its whole log is shown.
echo "run.sh: building Lumora (the first build takes a few minutes)" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMORA_BENCH=OFF -DLUMORA_TESTS=OFF &&
       cmake --build build -j"$(nproc)" --target lumora lumora-tool; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (the log is above)" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT

game=examples/demo
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  game=$1
  shift
fi
exec ./build/lumora "$game" "$@"
