#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while:
#   fuzz/run.sh [SECONDS] [TARGET...]     (default 60 s each, every target)
# Each target starts from its corpus in fuzz/corpus/<target>; inputs that reach
# new code are merged back into that folder, and an input that crashes is kept
# there too, so ./test.sh replays it until it is fixed. Script targets get a
# dictionary of every command name and the script's tags. At the end a table
# gives, per target: inputs run, inputs a second (of wall time and of processor
# time), coverage, crashes.
# JOBS (default 1) is the build's parallelism; PARALLEL (default 1) how many
# targets run at once, each one process.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/ensure-packages.sh
ensure_packages "${LUMORA_PACKAGES[@]}" "${LUMORA_TEST_PACKAGES[@]}"

seconds=${1:-60}
shift || true
build=$root/build-fuzz
work=$build/fuzz-work

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

echo "fuzz/run.sh: building ${targets[*]}" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DLUMORA_FUZZ=ON -DLUMORA_BENCH=OFF \
         -DCMAKE_CXX_FLAGS="-O2 -g" -DCMAKE_C_FLAGS="-O2 -g" &&
       cmake --build "$build" -j"${JOBS:-1}" --target "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "fuzz/run.sh: the build failed (the log is above)" >&2
  exit 1
fi

# The dictionary of the script targets: every command name, then the tags,
# marks, sigils and operators of the language (fuzz/script_tags.dict).
dict=$build/script.dict
{
  sed -n '/kCommandNames\[\] = {/,/^};/p' engine/command_table.cpp | grep -o '"[a-z0-9_]*"'
  grep -v '^#' fuzz/script_tags.dict | grep -v '^$'
} >"$dict"

# Script targets read script text; the others read binary formats.
is_script_target() {
  case $1 in fuzz_script|fuzz_values|fuzz_labels|fuzz_text_line|fuzz_image_tag|fuzz_check) return 0 ;; esac
  return 1
}

# The last value of "key: N" (libFuzzer's status lines) in a log, or "-".
last_stat() { grep -o "$1: *[0-9]*" "$2" | tail -1 | grep -o '[0-9]*$' || echo -; }
final_stat() { grep -o "stat::$1: *[0-9]*" "$2" | tail -1 | grep -o '[0-9]*$' || echo -; }

# Runs one target and writes its line of the table to $work/<target>/result.
run_target() {
  local t=$1
  local corpus=$root/fuzz/corpus/$t
  local found=$work/$t/new
  local artifacts=$work/$t/artifacts
  rm -rf "${work:?}/$t"
  mkdir -p "$corpus" "$found" "$artifacts"
  # No leak check between inputs: the engine keeps its storage from one input
  # to the next, so libFuzzer would rerun many inputs looking for a leak that
  # the exit check of the replays (./test.sh) finds anyway (fuzz/README.md).
  # A feature counts as rare below 32 hits rather than 256: libFuzzer looks
  # every low-count feature of every input up in its list of rare ones, and
  # with the script targets' tens of thousands of features that list was
  # long; the shorter one ran a tenth to a quarter more inputs with no less
  # coverage (fuzz/README.md).
  local args=(-max_total_time="$seconds" -jobs=1 -workers=1 -print_final_stats=1 -close_fd_mask=3
              -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -detect_leaks=0
              -entropic_feature_frequency_threshold=31)
  if is_script_target "$t"; then args+=(-dict="$dict"); fi
  echo "fuzz/run.sh: $t for $seconds s" >&2
  # With -jobs the run goes to fuzz-0.log in the working folder. The processor
  # time it took (user + system, the child included) gives a rate that a busy
  # shared machine does not lower.
  local cpu
  cpu=$( { TIMEFORMAT='%3U %3S'; time (cd "$work/$t" && nice -n 19 "$build/$t" "${args[@]}" "$found" "$corpus" \
           >/dev/null 2>&1); } 2>&1 ) || true
  local runlog=$work/$t/fuzz-0.log
  [ -f "$runlog" ] || runlog=/dev/null
  local runs rate cov features cpurate
  runs=$(final_stat number_of_executed_units "$runlog")
  rate=$(final_stat average_exec_per_sec "$runlog")
  cov=$(last_stat cov "$runlog")
  features=$(last_stat ft "$runlog")
  cpurate=$(echo "$runs $cpu" | awk '$1 ~ /^[0-9]+$/ && $2 + $3 > 0 { printf "%d", $1 / ($2 + $3); exit } { print "-" }')
  # Inputs that reach new code join the kept corpus, fewest first. Only new
  # edges count, not new hit counts of known ones: those fill the folder with
  # near-copies (a ten-minute run kept six times as many).
  local added=0 before
  if compgen -G "$found/*" >/dev/null; then
    before=$(find "$corpus" -type f | wc -l)
    (cd "$work/$t" && nice -n 19 "$build/$t" -merge=1 -use_counters=0 -close_fd_mask=3 "$corpus" "$found" >/dev/null 2>&1) || true
    added=$(( $(find "$corpus" -type f | wc -l) - before ))
  fi
  # Every crash, leak, timeout or out-of-memory input is kept as a regression case.
  local crashes=0 f
  for f in "$artifacts"/*; do
    [ -f "$f" ] || continue
    cp "$f" "$corpus/$(basename "$f")"
    echo "fuzz/run.sh: $t: kept $(basename "$f") (see $runlog)" >&2
    crashes=$((crashes + 1))
  done
  printf '%-16s %12s %10s %12s %8s %8s %7s %8s\n' "$t" "$runs" "$rate" "$cpurate" "$cov" "$features" "$added" \
         "$crashes" >"$work/$t/result"
}

# PARALLEL targets run at once (default 1), each one process.
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "${PARALLEL:-1}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait

status=0
results=()
for t in "${targets[@]}"; do
  results+=("$(cat "$work/$t/result" 2>/dev/null || printf '%-16s (no result)' "$t")")
  crashes=$(awk '{ print $8 }' "$work/$t/result" 2>/dev/null || echo 1)
  [ "$crashes" = 0 ] || status=1
done

printf '%-16s %12s %10s %12s %8s %8s %7s %8s\n' target inputs inputs/s inputs/cpu-s cov features kept crashes
printf '%s\n' "${results[@]}"
exit $status
