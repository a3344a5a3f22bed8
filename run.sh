#!/usr/bin/env bash
# Builds Lumora (Release, -O3) and plays a game: ./run.sh [GAME_DIR] [lumora options]
# Without GAME_DIR the bundled demo plays. With no display it runs headless and
# prints the story text.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages "${LUMORA_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMORA_BENCH=OFF -DLUMORA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target lumora lumora-tool >/dev/null

game=examples/demo
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  game=$1
  shift
fi
exec ./build/lumora "$game" "$@"
