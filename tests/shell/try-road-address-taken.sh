#!/usr/bin/env bash
# scripts/try-road.sh while something else holds the simulated phone's address
# (a simulated phone left running): the script must end with that simulator's
# log, before it prints its road or starts the application. The application is
# a stand-in here, so a script that goes on ends at once instead of opening a
# window.
#
#   bash try-road-address-taken.sh BUILD_DIR      (exit 77: the address stayed busy)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
real_build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillobarte-road-test.XXXXXX")
holder=
finish() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "try-road.sh with 127.0.0.1:48889 taken: $1" >&2
  echo "--- output" >&2; cat "$work/output" >&2 || true
  echo "--- errors" >&2; cat "$work/errors" >&2 || true
  exit 1
}

mkdir -p "$work/build/shell"
ln -s "$real_build/tools" "$real_build/generated" "$work/build/"
printf '#!/bin/sh\ntouch "%s/application-started"\n' "$work" > "$work/build/shell/quillobarte-vantorisk"
chmod +x "$work/build/shell/quillobarte-vantorisk"

# Another run of this check may hold the address for a moment: wait for it.
# The holder ends with this script, however it ends.
/usr/bin/python3 -c '
import os, socket, sys, time
parent = os.getppid()
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
deadline = time.monotonic() + 120
while True:
    try:
        s.bind(("127.0.0.1", 48889))
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit(77)
        time.sleep(0.2)
s.listen()
print("held", flush=True)
while os.getppid() == parent:
    time.sleep(0.2)
' > "$work/holder" &
holder=$!
until grep -q held "$work/holder"; do
  if ! kill -0 "$holder" 2>/dev/null; then
    holder=
    echo "127.0.0.1:48889 stayed busy for two minutes" >&2
    exit 77
  fi
  sleep 0.1
done

status=0
QV_ROAD_ROOT="$work/road" bash "$source_dir/scripts/try-road.sh" "$work/build" \
  > "$work/output" 2> "$work/errors" || status=$?
[ "$status" -ne 0 ] || fail "exit status 0"
[ ! -e "$work/application-started" ] || fail "the application was started"
! grep -q "Road folder" "$work/output" || fail "the road's instructions were printed"
grep -qF "qv-sim-companion did not start; its log ($work/road/sim-companion.log):" "$work/errors" ||
  fail "no word of the simulated phone"
grep -qF "qv-sim-companion: cannot listen on 127.0.0.1:48889: Address already in use" "$work/errors" ||
  fail "the simulated phone's log was not shown"
