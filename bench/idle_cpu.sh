#!/usr/bin/env bash
# CPU used by an idle `orvik monitor`: a 250x60 tmux window on a state home
# with one running job (a refresh pass every 250 ms) whose database a
# stand-in for the job service keeps open, measured from
# /proc/<pid>/stat (utime + stime) over IDLE_CPU_SECONDS (default 60) after a
# short warm-up. Prints the percentage of one core and writes
# "<percent> <seconds>" to the file given as the third argument, where the
# benchmark program picks it up for its budget table.
#
# With IDLE_CPU_HOME=huge the home is instead a copy of the ten-million-event
# home, and a writer appends 20 events a second to its two running jobs.
# With IDLE_CPU_HOME=jobs the home holds 100 000 jobs besides the running one;
# with IDLE_CPU_HOME=jobs-writer a writer also starts a job every 0.2 s;
# IDLE_CPU_HOME=jobs-unindexed is the jobs home without the index on
# (status, updated_at).
# With IDLE_CPU_HOME=follow the running job's stdout log grows by 100 lines a
# second, and the monitor shows it in the log pane in follow mode ("l", "f").
# With IDLE_CPU_HOME=remote-endless the home has a remote database whose
# remote_shadows is a view that never ends; with remote-200k one of 200 000
# live shadows.
#
# With IDLE_CPU_HOME=running-100 or running-100k the home holds 100 or
# 100 000 jobs, 3 of them running (a pass every 250 ms) and nothing changing.
# IDLE_CPU_BESIDE=<kind> runs a second monitor over a home of that kind
# beside the first, measured over the same windows, and writes
# "<percent> <seconds> <percent beside>" over all windows together.
#
# IDLE_CPU_WINDOWS=N measures N windows of IDLE_CPU_SECONDS one after the
# other, prints each, and writes the largest: a cost that comes in bursts
# shows in some windows and not in others.
#
#   bench/idle_cpu.sh <orvik binary> <orvik_bench binary> [result file]
set -euo pipefail

orvik=${1:?usage: idle_cpu.sh <orvik> <orvik_bench> [result file]}
bench=${2:?usage: idle_cpu.sh <orvik> <orvik_bench> [result file]}
result=${3:-}
seconds=${IDLE_CPU_SECONDS:-60}
warmup=${IDLE_CPU_WARMUP:-3}

# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" idle

# Writes a home of kind $1 into $2 and starts its stand-in service.
make_home() {
  if [ "$1" = huge ]; then
    "$bench" --make-huge-home="$2"
    start_service "$bench" --append-events="$2/jobs.sqlite"
    # Counting ten million events at start-up is not idling.
    warmup=${IDLE_CPU_WARMUP:-15}
  elif [ "$1" = remote-endless ] || [ "$1" = remote-200k ]; then
    shadows=endless
    [ "$1" = remote-200k ] && shadows=200000
    "$bench" --make-remote-home="$2" --remote-shadows="$shadows"
    start_service "$bench" --hold-db="$2/jobs.sqlite"
  elif [ "$1" = jobs ] || [ "$1" = jobs-unindexed ]; then
    if [ "$1" = jobs ]; then
      "$bench" --make-jobs-home="$2"
    else
      "$bench" --make-unindexed-jobs-home="$2"
    fi
    start_service "$bench" --hold-db="$2/jobs.sqlite"
  elif [ "$1" = jobs-writer ]; then
    "$bench" --make-jobs-home="$2"
    start_service "$bench" --start-jobs="$2/jobs.sqlite"
  elif [ "$1" = running-100 ] || [ "$1" = running-100k ]; then
    jobs=100
    [ "$1" = running-100k ] && jobs=100000
    "$bench" --make-running-jobs-home="$2" --jobs="$jobs"
    start_service "$bench" --hold-db="$2/jobs.sqlite"
  elif [ "$1" = follow ]; then
    "$bench" --make-follow-home="$2"
    start_service "$bench" --append-log="$2/logs/idle-job.out"
  else
    "$bench" --make-idle-home="$2"
    start_service "$bench" --hold-db="$2/jobs.sqlite"
  fi
}

make_home "${IDLE_CPU_HOME:-}" "$home"
if [ -n "${IDLE_CPU_BESIDE:-}" ]; then
  mkdir -p "$home/beside"
  make_home "$IDLE_CPU_BESIDE" "$home/beside"
fi
sleep 0.5

start_monitor "$orvik"
if [ -n "${IDLE_CPU_BESIDE:-}" ]; then
  main=$pid
  start_monitor "$orvik" "$home/beside" beside
  beside=$pid
  pid=$main
fi
if [ "${IDLE_CPU_HOME:-}" = follow ]; then
  sleep 1
  tmux send-keys -t "$session" l f
fi
sleep "$warmup"

ticks() { read -r t _ _ <<<"$(proc_figures "$1")"; echo "$t"; }
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.3f", t / hz / s * 100 }'; }

hz=$(getconf CLK_TCK)
windows=${IDLE_CPU_WINDOWS:-1}
largest=
for ((w = 1; w <= windows; w++)); do
  start=$(ticks "$pid")
  [ "$w" = 1 ] && first=$start
  if [ -n "${IDLE_CPU_BESIDE:-}" ]; then
    startBeside=$(ticks "$beside")
    [ "$w" = 1 ] && firstBeside=$startBeside
  fi
  sleep "$seconds"
  end=$(ticks "$pid")
  percent=$(percent $((end - start)) "$seconds")
  window=
  [ "$windows" -gt 1 ] && window=", window $w of $windows"
  echo "idle orvik monitor${IDLE_CPU_HOME:+ ($IDLE_CPU_HOME home)}: ${percent}% of one core over ${seconds} s ($((end - start)) ticks$window)"
  if [ -n "${IDLE_CPU_BESIDE:-}" ]; then
    endBeside=$(ticks "$beside")
    echo "  beside it ($IDLE_CPU_BESIDE home): $(percent $((endBeside - startBeside)) "$seconds")% ($((endBeside - startBeside)) ticks)"
  fi
  largest=$(awk -v a="${largest:-$percent}" -v b="$percent" 'BEGIN { print (b > a ? b : a) }')
done
if [ -n "${IDLE_CPU_BESIDE:-}" ]; then
  # Side by side, the figures of all windows together: both monitors ran
  # through the same load.
  total=$((windows * seconds))
  line="$(percent $((end - first)) "$total") $total $(percent $((endBeside - firstBeside)) "$total")"
  echo "over all $total s: $line"
  if [ -n "$result" ]; then echo "$line" > "$result"; fi
elif [ -n "$result" ]; then
  echo "$largest $seconds" > "$result"
fi
