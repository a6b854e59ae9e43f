#!/usr/bin/env bash
# A 1 MB paste into the filter input of `orvik monitor` (the idle home in a
# tmux window), once as plain keys (no bracketed paste) and once bracketed:
# the CPU the monitor spends until it has absorbed the paste, and how long
# "ctrl+c" sent once it has takes to end it (tmux itself may take seconds to
# hand a megabyte over on a busy machine; that is not the monitor's). Writes
# "<plain CPU s> <plain quit ms> <bracketed CPU s> <bracketed quit ms>" to
# the result file, where the benchmark program picks it up.
#
#   bench/paste_cpu.sh <orvik binary> <orvik_bench binary> [result file]
set -euo pipefail

orvik=${1:?usage: paste_cpu.sh <orvik> <orvik_bench> [result file]}
bench=${2:?usage: paste_cpu.sh <orvik> <orvik_bench> [result file]}
result=${3:-}

# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" paste
"$bench" --make-idle-home="$home"
start_service "$bench" --hold-db="$home/jobs.sqlite"
sleep 0.5

# One line of printable text: a line break would leave the filter input.
paste="$home/paste.txt"
head -c 1048576 /dev/zero | tr '\0' 'x' > "$paste"

ticks() {
  local stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} ))
}

now_ms() { date +%s%3N; }

# Whether the monitor still runs. Once it has exited it stays a zombie until
# tmux reaps it, which on a loaded machine takes a second or more; that wait
# is tmux's, so a zombie counts as ended.
running() {
  local stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# One paste: "-p" makes tmux bracket it (the monitor asks for that). CPU is
# counted until the monitor has been idle for half a second.
measure() {
  tmux kill-session -t "$session" 2>/dev/null || true
  start_monitor "$orvik"
  tmux load-buffer -b orvik-paste "$paste"
  sleep 2
  tmux send-keys -t "$session" /
  sleep 0.5
  local t0 last t quit_start
  t0=$(ticks)
  tmux paste-buffer -b orvik-paste ${1:+"$1"} -t "$session"
  last=$t0
  while true; do
    sleep 0.5
    t=$(ticks)
    [ "$t" -le $((last + 1)) ] && break
    last=$t
  done
  cpu=$(awk -v t=$((t - t0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }')
  quit_start=$(now_ms)
  tmux send-keys -t "$session" C-c
  while running; do sleep 0.005; done
  quit=$(( $(now_ms) - quit_start ))
}

measure ""
plain="$cpu $quit"
measure -p
bracketed="$cpu $quit"
echo "1 MB paste, plain keys: ${plain% *} s of CPU, ctrl+c after it quits in ${plain#* } ms"
echo "1 MB paste, bracketed: ${bracketed% *} s of CPU, ctrl+c after it quits in ${bracketed#* } ms"
if [ -n "$result" ]; then echo "$plain $bracketed" > "$result"; fi
