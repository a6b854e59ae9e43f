# Sourced by the measurements that run the real monitor: a temporary state
# home, stand-ins for the job service in the background and `orvik monitor`
# (or another program) in detached tmux windows (250x60, or
# MONITOR_SIZE=COLSxROWS), all stopped and removed when the script exits.
#
#   . bench/monitor_session.sh NAME   # sets $home and $session
#   start_service COMMAND...          # runs a stand-in service
#   start_demo DEMO_SERVICE           # runs the demo service on $home
#   start_monitor ORVIK [HOME] [WINDOW]
#                                     # sets $pid, the monitor's process; HOME
#                                     # defaults to $home; WINDOW names a
#                                     # second window beside the first
#   start_window WINDOW COMMAND       # COMMAND in a window of its own; $pid
#   proc_figures PID                  # "<CPU ticks> <bytes written> <RSS kB>"
#   select_job NAME [WINDOW]          # moves the monitor's selection to NAME

command -v tmux >/dev/null || { echo "$0: tmux is needed" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/orvik-$1-XXXXXX")
session="orvik-$1-$$"
service_pids=()
session_windows=()
cleanup() {
  local s
  for s in "${session_windows[@]}"; do tmux kill-session -t "$s" 2>/dev/null || true; done
  for s in "${service_pids[@]}"; do
    kill "$s" 2>/dev/null || true
    wait "$s" 2>/dev/null || true
  done
  rm -rf "$home"
}
trap cleanup EXIT

start_service() {
  "$@" &
  service_pids+=("$!")
}

start_demo() {
  start_service "$1" --home "$home" --hang
  for _ in $(seq 100); do
    [ -e "$home/remote.sqlite" ] && break
    sleep 0.1
  done
}

# The tmux session of a window: the first one is $session itself.
window_session() { echo "$session${1:+-$1}"; }

start_window() {
  local size=${MONITOR_SIZE:-250x60} name
  name=$(window_session "$1")
  tmux new-session -d -s "$name" -x "${size%x*}" -y "${size#*x}" "$2"
  session_windows+=("$name")
  pid=$(tmux list-panes -t "$name" -F '#{pane_pid}')
}

start_monitor() {
  # exec, so that the pane's process is the monitor itself.
  start_window "${3:-}" "exec env ORVIK_HOME='${2:-$home}' TERM=xterm-256color '$1' monitor"
}

proc_figures() {
  # Fields 14 and 15 of /proc/<pid>/stat (utime, stime), counted after the
  # command name, which is in parentheses and may hold spaces; wchar is all
  # a full-screen program writes to its terminal.
  local stat wchar rss
  stat=$(cat "/proc/$1/stat") || { echo "$0: process $1 is gone" >&2; exit 1; }
  stat=${stat##*) }
  wchar=$(sed -n 's/^wchar: //p' "/proc/$1/io")
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status")
  # shellcheck disable=SC2086
  set -- $stat
  echo "$(( ${12} + ${13} )) $wchar $rss"
}

# The job first in the list may be one that writes nothing (the demo's hung
# job), which would leave the charts still; the measurements select a job
# that writes.
select_job() {
  local target row
  target=$(window_session "${2:-}")
  selected_row() { tmux capture-pane -p -t "$target" | grep -m1 "^│>" || true; }
  for _ in $(seq 100); do
    [ -n "$(selected_row)" ] && break
    sleep 0.1
  done
  for _ in $(seq 30); do
    row=$(selected_row)
    case $row in *" $1 "*) return 0 ;; esac
    tmux send-keys -t "$target" j
    # One key at a time: the next goes only once the selection has moved.
    for _ in $(seq 50); do
      [ "$(selected_row)" != "$row" ] && break
      sleep 0.05
    done
  done
  case $(selected_row) in
    *" $1 "*) ;;
    *) echo "$0: could not select $1" >&2; exit 1 ;;
  esac
}
