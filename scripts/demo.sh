#!/usr/bin/env bash
# Runs `orvik monitor` over a live state home that the demo job service
# keeps writing, and stops the service when the monitor ends, however it
# ends (quit key, failure, or a signal to this script).
#
#   scripts/demo.sh [BUILD_DIR] [STATE_HOME] [RATE]
set -euo pipefail

build=${1:-build}
home=${2:-$build/demo-home}
rate=${3:-4}
service="$build/orvik-demo-service"
monitor="$build/orvik"
log="$build/demo-service.log"

for program in "$service" "$monitor"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is missing (make demo builds it)" >&2
    exit 1
  fi
done

"$service" --home "$home" --rate "$rate" --hang >"$log" 2>&1 &
service_pid=$!

stop_service() {
  if kill -0 "$service_pid" 2>/dev/null; then
    kill -TERM "$service_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$service_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$service_pid" 2>/dev/null || true
  fi
  wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The remote shadow database is the last file of the service's snapshot.
for _ in $(seq 100); do
  [ -e "$home/remote.sqlite" ] && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "demo: the demo service stopped:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done

status=0
ORVIK_HOME="$home" "$monitor" monitor || status=$?
exit "$status"
