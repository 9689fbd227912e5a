#!/usr/bin/env bash
# Starts the built application once without a display, on a fresh data root,
# and ends it with SIGTERM: it must show its main window, log under the data
# root ("qlogs") and quit cleanly with exit status 0.
#
#   bash scripts/smoke.sh [PROGRAM]      (default: build/shell/quillobarte-vantorisk)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/shell/quillobarte-vantorisk}
root=$(mktemp -d "${TMPDIR:-/tmp}/quillobarte-smoke.XXXXXX")
pid=
finish() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$root"
}
trap finish EXIT
fail() {
  echo "smoke check of $program: $1" >&2
  echo "--- output" >&2; cat "$root/output" >&2 || true
  echo "--- log" >&2; cat "$root"/data/QuilloBarte/*/qlogs/log-*.txt >&2 2>/dev/null || true
  exit 1
}
logged() { grep -qF -- "$1" "$root"/data/QuilloBarte/*/qlogs/log-*.txt 2>/dev/null; }
# Waits up to two minutes (a loaded machine is slow) for a condition.
await() {
  for _ in $(seq 1200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The application starts an adb server and stops it on its way out: give it
# a port of its own, so that no other adb server on this machine is touched.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$root/data" ANDROID_ADB_SERVER_PORT="$port" \
  "$program" > "$root/output" 2>&1 &
pid=$!
await logged "main window shown" || fail "the main window was not shown"
kill -TERM "$pid"
timeout 120 tail --pid="$pid" -f /dev/null || fail "still running two minutes after SIGTERM"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
logged "quitting on signal 15" || fail "SIGTERM was not handled"
logged "exit 0" || fail "no clean shut-down"
echo "smoke check of $program: started, logged and quit cleanly on SIGTERM"
