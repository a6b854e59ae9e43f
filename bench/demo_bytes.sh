#!/usr/bin/env bash
# Terminal bytes and CPU of `orvik monitor` on the live demo: the demo job
# service at its default rate, the monitor in a 160x48 tmux window, measured
# over DEMO_SECONDS (default 30) after a warm-up. Bytes are what the monitor
# wrote (/proc/<pid>/io wchar: it writes nothing but the terminal), CPU is
# utime + stime. With DEMO_FOLLOW=1 the log pane is open and following
# ("l", "f"). DEMO_SELECT names the job to select first (default the demo's
# main training job; empty keeps the first). Writes "<bytes per second>
# <percent of a core> <seconds>" to the result file, where the benchmark
# program picks it up.
#
#   bench/demo_bytes.sh <orvik binary> <orvik-demo-service binary> [result file]
set -euo pipefail

orvik=${1:?usage: demo_bytes.sh <orvik> <orvik-demo-service> [result file]}
demo=${2:?usage: demo_bytes.sh <orvik> <orvik-demo-service> [result file]}
result=${3:-}
seconds=${DEMO_SECONDS:-30}
warmup=${DEMO_WARMUP:-5}

MONITOR_SIZE=160x48
# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" demo
start_demo "$demo"

start_monitor "$orvik"
select_job=${DEMO_SELECT-gpt2-small-pretrain}
if [ -n "$select_job" ]; then select_job "$select_job"; fi
if [ "${DEMO_FOLLOW:-}" = 1 ]; then
  sleep 1
  tmux send-keys -t "$session" l f
fi
sleep "$warmup"

read -r t0 b0 _ <<<"$(proc_figures "$pid")"
sleep "$seconds"
read -r t1 b1 _ <<<"$(proc_figures "$pid")"
hz=$(getconf CLK_TCK)
line=$(awk -v b=$((b1 - b0)) -v t=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "%.0f %.3f %d", b / s, t / hz / s * 100, s }')
read -r rate percent _ <<<"$line"
echo "orvik monitor on the demo${DEMO_FOLLOW:+ (log pane following)}: $rate B/s, $percent% of one core over $seconds s"
if [ -n "$result" ]; then echo "$line" > "$result"; fi
