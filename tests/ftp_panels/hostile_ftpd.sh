#!/usr/bin/env bash
# Starts or stops hostile_ftpd.py for the panel tests: hostile_ftpd.sh
# start|stop DIR. The port goes to DIR/port.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?state directory}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case $cmd in
start)
  mkdir -p "$dir"
  rm -f "$dir/port"
  /usr/bin/python3 "$here/hostile_ftpd.py" "$dir/port" >"$dir/log" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 100); do [ -s "$dir/port" ] && exit 0; sleep 0.05; done
  echo "hostile_ftpd did not start: $(cat "$dir/log")" >&2
  exit 1
  ;;
stop)
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -rf "$dir"
  ;;
esac
