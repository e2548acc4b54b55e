#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for SECONDS (default 60), one
# after the other, or only the targets named after SECONDS. Each grows a working corpus in
# build/fuzz/corpus/<name>, seeded from fuzz/corpus/<name>, with fuzz/dict/<name>.dict; a crash is
# saved as build/fuzz/crashes/<name>/crash-* and ends the script with a failure. The last line of
# each run gives its executions and coverage. FUZZ_RUNS=N also ends each run after N executions;
# FUZZ_JOBS=N runs up to N targets at once (default 1). FUZZ_FORK=N runs each target as N worker
# processes sharing one corpus (libFuzzer's fork mode); FUZZ_RUNS then counts the executions of all
# of them together. The targets' scratch files go to /dev/shm when it exists, so that a target
# that writes and reads back files is held up by the file system as little as possible.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
runs=${FUZZ_RUNS:--1}
jobs=${FUZZ_JOBS:-1}
fork=${FUZZ_FORK:-0}
fork_flag=()
[ "$fork" -gt 0 ] && fork_flag=(-fork="$fork")
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(handling_reader info_files pattern field_values entry_parsing settings hash_cache split xml_structure autoload_marks)
fi

VARN_FUZZ=1 bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all -j4

run_one() {
  local name=$1
  local corpus=build/fuzz/corpus/$name
  local crashes=build/fuzz/crashes/$name
  mkdir -p "$corpus" "$crashes"
  cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  local log=build/fuzz/$name.log
  echo "fuzz: $name for ${seconds}s"
  local status=0
  build/fuzz/bin/fuzz_"$name" "$corpus" -dict=fuzz/dict/"$name".dict -max_total_time="$seconds" -runs="$runs" "${fork_flag[@]}" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes"/ -print_final_stats=1 \
      >"$log" 2>&1 || status=1
  {
    [ $status -eq 0 ] || echo "fuzz: $name FAILED, see $log and $crashes"
    echo "fuzz: $name: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|exec/s)' "$log" | tail -1)"
    grep -E 'stat::number_of_executed_units|^INFO: fuzzed for' "$log" | sed "s/^/fuzz: $name: /"
  } >&2
  return $status
}

failed=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
