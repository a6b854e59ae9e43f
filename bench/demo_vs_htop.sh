#!/usr/bin/env bash
# `orvik monitor` beside htop on the same live demo: the demo job service at
# its default rate, each program in a 160x48 tmux window of its own (the
# monitor with the demo's main training job selected, htop with its default
# settings), both measured over the same DEMO_SECONDS (default 30) after a
# warm-up, so that load from elsewhere weighs on both alike. CPU is
# utime + stime, bytes are what each wrote (/proc/<pid>/io wchar: nothing but
# its terminal), memory is VmRSS at the end. Writes "<monitor B/s>
# <monitor % of a core> <htop % of a core> <monitor RSS kB> <htop RSS kB>
# <htop B/s> <seconds>" to the result file, where the benchmark program picks
# it up.
#
#   bench/demo_vs_htop.sh <orvik binary> <orvik-demo-service binary> [result file]
set -euo pipefail

orvik=${1:?usage: demo_vs_htop.sh <orvik> <orvik-demo-service> [result file]}
demo=${2:?usage: demo_vs_htop.sh <orvik> <orvik-demo-service> [result file]}
result=${3:-}
seconds=${DEMO_SECONDS:-30}
warmup=${DEMO_WARMUP:-5}
htop=$(command -v htop) || { echo "$0: htop is needed (scripts/install-deps.sh)" >&2; exit 1; }

MONITOR_SIZE=160x48
# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" htop
start_demo "$demo"

start_monitor "$orvik"
monitor=$pid
select_job gpt2-small-pretrain
# A home of its own, so that no one's settings change what htop shows.
mkdir -p "$home/htop"
start_window htop "exec env HOME='$home/htop' XDG_CONFIG_HOME='$home/htop' TERM=xterm-256color '$htop'"
other=$pid
sleep "$warmup"

read -r mt0 mb0 _ <<<"$(proc_figures "$monitor")"
read -r ht0 hb0 _ <<<"$(proc_figures "$other")"
sleep "$seconds"
read -r mt1 mb1 mrss <<<"$(proc_figures "$monitor")"
read -r ht1 hb1 hrss <<<"$(proc_figures "$other")"
hz=$(getconf CLK_TCK)
line=$(awk -v mb=$((mb1 - mb0)) -v mt=$((mt1 - mt0)) -v ht=$((ht1 - ht0)) -v hb=$((hb1 - hb0)) \
  -v mrss="$mrss" -v hrss="$hrss" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "%.0f %.3f %.3f %d %d %.0f %d", mb / s, mt / hz / s * 100, ht / hz / s * 100,
           mrss, hrss, hb / s, s }')
read -r rate mcpu hcpu _ _ hrate _ <<<"$line"
echo "on the demo at 160x48 over $seconds s: orvik monitor $rate B/s, $mcpu% of one core," \
  "RSS $((mrss / 1024)) MB; htop $hrate B/s, $hcpu% of one core, RSS $((hrss / 1024)) MB"
if [ -n "$result" ]; then echo "$line" > "$result"; fi
