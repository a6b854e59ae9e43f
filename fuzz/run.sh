#!/usr/bin/env bash
# Runs every fuzz program of a build for a bounded time each, as many at
# once as there are cores (or FUZZ_JOBS).
#   fuzz/run.sh <build dir> <seconds per target> [target names...]
# Each target starts from its seeds in fuzz/corpus/<name>/ plus what earlier
# runs found (kept in <build dir>/fuzz-corpus/<name>/, never in the source
# tree). A crash leaves its input in <build dir>/fuzz-artifacts/ and fails the
# run; a summary line per target gives the executions.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: fuzz/run.sh <build dir> <seconds> [names...]}
seconds=${2:?usage: fuzz/run.sh <build dir> <seconds> [names...]}
shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do
    [ -x "$bin" ] && names+=("${bin##*/fuzz_}")
  done
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no fuzz programs in $build/fuzz" >&2
  exit 1
fi

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

# One target: its log, and its exit status beside it.
run_one() {
  local name=$1 bin="$build/fuzz/fuzz_$1" work="$build/fuzz-corpus/$1" status=0
  mkdir -p "$work"
  # The outer time-out only guards against a fuzzer that ignores its own.
  timeout $((seconds + 120)) "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name-" \
    "$work" "fuzz/corpus/$name" >"$build/fuzz-logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz-logs/$name.status"
}

# Each fuzzer uses one core: as many run at once as there are cores
# (FUZZ_JOBS), so the whole run takes the time of a few targets, not of all.
parallel=${FUZZ_JOBS:-$(nproc)}
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_one "$name" &
done
wait

failed=()
for name in "${names[@]}"; do
  log="$build/fuzz-logs/$name.log"
  status=$(cat "$build/fuzz-logs/$name.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$build/fuzz-corpus/$name" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} executions in ${seconds}s, corpus $corpus, no findings"
  else
    echo "fuzz $name: FAILED (exit $status) after ${runs:-?} executions; log $log"
    grep -E 'ERROR|fuzz check failed|runtime error|Test unit written' "$log" | head -20 || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
