#!/usr/bin/env bash
# Builds Lumora with the address and undefined-behaviour sanitizers and runs
# every test: ./test.sh [ctest options]
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages "${LUMORA_PACKAGES[@]}" "${LUMORA_TEST_PACKAGES[@]}"

# -g1: line tables are all the sanitizers' reports need, and build much faster.
# They replace the Debug flags (whose -g would come last and win).
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DLUMORA_BENCH=ON -DLUMORA_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)" "$@"
