#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for SECONDS (default 60), one
# after the other, or only the targets named after SECONDS. Each grows a working corpus in
# build/fuzz/corpus/<name>, seeded from fuzz/corpus/<name>, with fuzz/dict/<name>.dict; a crash is
# saved as build/fuzz/crashes/<name>/crash-* and ends the script with a failure. The last line of
# each run gives its executions and coverage. FUZZ_RUNS=N also ends each run after N executions.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
runs=${FUZZ_RUNS:--1}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(handling_reader info_files pattern field_values hash_cache split xml_structure)
fi

VARN_FUZZ=1 bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all -j4

failed=0
for name in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$name
  crashes=build/fuzz/crashes/$name
  mkdir -p "$corpus" "$crashes"
  cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  log=build/fuzz/$name.log
  echo "fuzz: $name for ${seconds}s"
  if ! build/fuzz/bin/fuzz_"$name" "$corpus" -dict=fuzz/dict/"$name".dict -max_total_time="$seconds" -runs="$runs" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes"/ -print_final_stats=1 \
      >"$log" 2>&1; then
    echo "fuzz: $name FAILED, see $log and $crashes" >&2
    failed=1
  fi
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 || true
  grep -E 'stat::number_of_executed_units' "$log" || true
done
exit $failed
