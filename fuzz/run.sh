#!/usr/bin/env bash
# Runs every fuzz target (or those named) for SECONDS each, one after another, and prints each one's
# figures: inputs run and inputs per second. Each target's corpus grows in BUILD/fuzz-runs/corpus/NAME
# (seeded from fuzz/corpus/NAME); an input that crashes lands in BUILD/fuzz-runs/crashes and fails the run.
#   fuzz/run.sh BUILD SECONDS [TARGET...]      FUZZ_WORKERS=N: N processes per target (libFuzzer -jobs)
# FUZZ_FRESH=1 starts each target from the checked-in seeds alone: a grown corpus is read in full before
# the clock starts, so CI keeps its time bounded with it.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
workers=${FUZZ_WORKERS:-1}
targets=("$@")
((${#targets[@]})) || targets=(hub client callbacks driver text_table fnt prefs)
out=$build/fuzz-runs
mkdir -p "$out/crashes"
status=0
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t
  logs=$out/logs/$t
  rm -rf "$logs"
  [[ ${FUZZ_FRESH:-0} == 1 ]] && rm -rf "$corpus"
  mkdir -p "$corpus" "$logs"
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1
        -artifact_prefix="$out/crashes/$t-")
  [[ -f $root/fuzz/dict/$t.dict ]] && args+=(-dict="$root/fuzz/dict/$t.dict")
  ((workers > 1)) && args+=(-jobs="$workers" -workers="$workers")
  if ! (cd "$logs" && "$build/fuzz/fuzz_$t" "${args[@]}" "$corpus" "$root/fuzz/corpus/$t" > run.log 2>&1); then
    status=1
    echo "fuzz_$t: FAILED; the input is in $out/crashes, the log in $logs"
    grep -h -A12 -E "ERROR|fuzz_$t:|runtime error" "$logs"/*.log | head -40 || true
  fi
  # With several processes each writes its own fuzz-N.log, and run.log repeats their figures.
  stats=("$logs"/run.log)
  ((workers > 1)) && stats=("$logs"/fuzz-*.log)
  units=$(cat "${stats[@]}" | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  rate=$(cat "${stats[@]}" | sed -n 's/^stat::average_exec_per_sec: *//p' | awk '{s += $1} END {print s + 0}')
  echo "fuzz_$t: $units inputs in ${seconds} s ($rate per second, $workers process(es)), corpus $(ls "$corpus" | wc -l)"
done
exit $status
