# Sourced by the measurements that run the real monitor: a temporary state
# home, a stand-in job service in the background and `orvik monitor` in a
# detached tmux window (250x60, or MONITOR_SIZE=COLSxROWS), all stopped and
# removed when the script exits.
#
#   . bench/monitor_session.sh NAME   # sets $home and $session
#   start_service COMMAND...          # runs the stand-in service
#   start_monitor ORVIK               # sets $pid, the monitor's process

command -v tmux >/dev/null || { echo "$0: tmux is needed" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/orvik-$1-XXXXXX")
session="orvik-$1-$$"
service=
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  if [ -n "$service" ]; then kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

start_service() {
  "$@" &
  service=$!
}

start_monitor() {
  # exec, so that the pane's process is the monitor itself.
  local size=${MONITOR_SIZE:-250x60}
  tmux new-session -d -s "$session" -x "${size%x*}" -y "${size#*x}" \
    "exec env ORVIK_HOME='$home' TERM=xterm-256color '$1' monitor"
  pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
}
