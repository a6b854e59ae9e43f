#!/usr/bin/env bash
# The churn soak: `orvik monitor` for SOAK_MINUTES (default 30) under a job
# service that starts a job every 200 ms with 200 metric events and lets the
# newest three run (`orvik_bench --churn-soak-writer`, 9 000 jobs in 30
# minutes, none deleted). The monitor's resident set (VmRSS) and CPU
# (utime + stime) are read once a minute; the last SOAK_WINDOW minutes
# (default 10) are compared with the first as much: the mean resident set of
# each window's minutes, and the CPU each window took. Writes
# "<RSS last ÷ first> <CPU last ÷ first> <minutes> <RSS first kB> <RSS last kB>
# <CPU first %> <CPU last %> <newest job>" to the result file, where the
# benchmark program picks it up. Not part of `make bench`'s run (it takes
# half an hour): `make soak` runs it.
#
#   bench/churn_soak.sh <orvik binary> <orvik_bench binary> [result file]
set -euo pipefail

orvik=${1:?usage: churn_soak.sh <orvik> <orvik_bench> [result file]}
bench=${2:?usage: churn_soak.sh <orvik> <orvik_bench> [result file]}
result=${3:-}
minutes=${SOAK_MINUTES:-30}
window=${SOAK_WINDOW:-10}
if [ "$minutes" -lt "$window" ]; then
  echo "churn_soak.sh: SOAK_MINUTES ($minutes) is shorter than SOAK_WINDOW ($window)" >&2
  exit 2
fi

# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" churn

start_service "$bench" --churn-soak-writer="$home"
for _ in $(seq 50); do [ -s "$home/jobs.sqlite" ] && break; sleep 0.1; done
sleep 1
start_monitor "$orvik"

ticks=()
rss=()
read -r t0 _ _ <<<"$(proc_figures "$pid")"
ticks+=("$t0")
for m in $(seq "$minutes"); do
  sleep 60
  read -r t _ r <<<"$(proc_figures "$pid")"
  ticks+=("$t")
  rss+=("$r")
  newest=$(sqlite3 "$home/jobs.sqlite" 'SELECT max(job_id) FROM jobs' 2>/dev/null || echo '?')
  echo "after $m min: RSS $((r / 1024)) MB ($r kB), CPU $(( t - ${ticks[m - 1]} )) ticks in the minute, newest job $newest"
done

hz=$(getconf CLK_TCK)
line=$(
  {
    echo "$hz $window $minutes ${newest#churn-}"
    echo "${ticks[*]}"
    echo "${rss[*]}"
  } | awk '
    NR == 1 { hz = $1; w = $2; n = $3; newest = $4 + 0; next }
    NR == 2 { for (i = 1; i <= NF; i++) t[i - 1] = $i; next }
    NR == 3 {
      for (i = 1; i <= w; i++) { first += $i; last += $(n - w + i) }
      first /= w; last /= w
      cf = (t[w] - t[0]) / hz / (w * 60) * 100
      cl = (t[n] - t[n - w]) / hz / (w * 60) * 100
      # A window that took no tick at all counts as one tick.
      if (cf == 0) cf = 1 / hz / (w * 60) * 100
      printf "%.3f %.3f %d %.0f %.0f %.3f %.3f %d", last / first, cl / cf, n, first, last, cf, cl, newest
    }'
)
read -r rssRatio cpuRatio _ rssFirst rssLast cpuFirst cpuLast _ <<<"$line"
echo "churn soak, $minutes min: RSS $((rssFirst / 1024)) MB in the first $window min, $((rssLast / 1024)) MB in the last ($rssRatio x);" \
  "CPU $cpuFirst % then $cpuLast % of one core ($cpuRatio x)"
if [ -n "$result" ]; then echo "$line" > "$result"; fi
