#!/usr/bin/env bash
# Memory of `orvik monitor` under a job service that never stops starting
# jobs: `orvik_bench --churn-writer` starts a running job every 250 ms, each
# with 3 000 events of three metrics; the monitor runs in a 250x60 tmux
# window with the selection on the first job, so it fetches and charts each
# new job in turn. Prints the monitor's resident set (VmRSS) once a minute
# and, at the end, the ratio of the last figure to the one after 1 minute.
#
#   bench/soak.sh <orvik binary> <orvik_bench binary> [minutes, default 10]
set -euo pipefail

orvik=${1:?usage: soak.sh <orvik> <orvik_bench> [minutes]}
bench=${2:?usage: soak.sh <orvik> <orvik_bench> [minutes]}
minutes=${3:-10}

# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" soak

start_service "$bench" --churn-writer="$home"
for _ in $(seq 50); do [ -s "$home/jobs.sqlite" ] && break; sleep 0.1; done
sleep 1
start_monitor "$orvik"

rss_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null ||
    { echo "soak.sh: the monitor is gone" >&2; exit 1; }
}

first=
last=
for m in $(seq "$minutes"); do
  sleep 60
  last=$(rss_kb)
  [ -n "$first" ] || first=$last
  newest=$(sqlite3 "$home/jobs.sqlite" 'SELECT max(job_id) FROM jobs' 2>/dev/null || echo '?')
  echo "after ${m} min: RSS $((last / 1024)) MB ($last kB), newest job $newest"
done
awk -v a="$first" -v b="$last" -v m="$minutes" \
  'BEGIN { printf "RSS after %d min / after 1 min: %.2f\n", m, b / a }'
