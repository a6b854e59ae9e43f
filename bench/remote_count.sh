#!/usr/bin/env bash
# Seconds until `orvik monitor` over a home with 1 000 000 live remote
# shadows shows the exact number it left out in its header ("remote +999900":
# the job limit of 100 is listed), measured from the monitor's start in a
# 250x60 tmux window. Gives up after REMOTE_COUNT_LIMIT seconds (default 120).
# Writes "<seconds>" to the file given as the third argument, where the
# benchmark program picks it up for its budget table.
#
#   bench/remote_count.sh <orvik binary> <orvik_bench binary> [result file]
set -euo pipefail

orvik=${1:?usage: remote_count.sh <orvik> <orvik_bench> [result file]}
bench=${2:?usage: remote_count.sh <orvik> <orvik_bench> [result file]}
result=${3:-}
limit=${REMOTE_COUNT_LIMIT:-120}
shadows=1000000
want="remote +$((shadows - 100))"

# shellcheck source=bench/monitor_session.sh
. "$(dirname "$0")/monitor_session.sh" remote-count

"$bench" --make-remote-home="$home" --remote-shadows="$shadows"
start_service "$bench" --hold-db="$home/jobs.sqlite"
sleep 0.5

started=$(date +%s.%N)
start_monitor "$orvik"
elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
until tmux capture-pane -p -t "$session" | grep -qF "$want"; do
  if awk -v e="$(elapsed)" -v l="$limit" 'BEGIN { exit !(e > l) }'; then
    echo "remote count: \"$want\" not shown within ${limit} s" >&2
    tmux capture-pane -p -t "$session" | head -3 >&2
    exit 1
  fi
  sleep 0.25
done
seconds=$(elapsed)
echo "remote count: \"$want\" shown after ${seconds} s"
if [ -n "$result" ]; then echo "$seconds" > "$result"; fi
