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

if [ "${IDLE_CPU_HOME:-}" = huge ]; then
  "$bench" --make-huge-home="$home"
  start_service "$bench" --append-events="$home/jobs.sqlite"
  # Counting ten million events at start-up is not idling.
  warmup=${IDLE_CPU_WARMUP:-15}
elif [ "${IDLE_CPU_HOME:-}" = remote-endless ] || [ "${IDLE_CPU_HOME:-}" = remote-200k ]; then
  shadows=endless
  [ "$IDLE_CPU_HOME" = remote-200k ] && shadows=200000
  "$bench" --make-remote-home="$home" --remote-shadows="$shadows"
  start_service "$bench" --hold-db="$home/jobs.sqlite"
elif [ "${IDLE_CPU_HOME:-}" = jobs ] || [ "${IDLE_CPU_HOME:-}" = jobs-unindexed ]; then
  if [ "$IDLE_CPU_HOME" = jobs ]; then
    "$bench" --make-jobs-home="$home"
  else
    "$bench" --make-unindexed-jobs-home="$home"
  fi
  start_service "$bench" --hold-db="$home/jobs.sqlite"
elif [ "${IDLE_CPU_HOME:-}" = jobs-writer ]; then
  "$bench" --make-jobs-home="$home"
  start_service "$bench" --start-jobs="$home/jobs.sqlite"
elif [ "${IDLE_CPU_HOME:-}" = follow ]; then
  "$bench" --make-follow-home="$home"
  start_service "$bench" --append-log="$home/logs/idle-job.out"
else
  "$bench" --make-idle-home="$home"
  start_service "$bench" --hold-db="$home/jobs.sqlite"
fi
sleep 0.5

start_monitor "$orvik"
if [ "${IDLE_CPU_HOME:-}" = follow ]; then
  sleep 1
  tmux send-keys -t "$session" l f
fi
sleep "$warmup"

ticks() {
  # Fields 14 and 15 of /proc/<pid>/stat, counted after the command name,
  # which is in parentheses and may hold spaces.
  local stat
  stat=$(cat "/proc/$pid/stat") || { echo "idle_cpu.sh: the monitor is gone" >&2; exit 1; }
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} ))
}

hz=$(getconf CLK_TCK)
windows=${IDLE_CPU_WINDOWS:-1}
largest=
for ((w = 1; w <= windows; w++)); do
  start=$(ticks)
  sleep "$seconds"
  end=$(ticks)
  percent=$(awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", t / hz / s * 100 }')
  window=
  [ "$windows" -gt 1 ] && window=", window $w of $windows"
  echo "idle orvik monitor${IDLE_CPU_HOME:+ ($IDLE_CPU_HOME home)}: ${percent}% of one core over ${seconds} s ($((end - start)) ticks$window)"
  largest=$(awk -v a="${largest:-$percent}" -v b="$percent" 'BEGIN { print (b > a ? b : a) }')
done
if [ -n "$result" ]; then echo "$largest $seconds" > "$result"; fi
