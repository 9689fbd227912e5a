#!/usr/bin/env bash
# The main road without phones: the simulated Android phone (companion app on
# 127.0.0.1) and the simulated iPhone (a usbmuxd on a UNIX socket) with the
# fake backup tool, then the application, all on a fresh data root. Stops the
# simulators it started when the application quits.
#
#   bash scripts/try-road.sh [BUILD_DIR]      (default: build)
#
# Everything lies under one new folder it prints (QV_ROAD_ROOT to choose it):
#   data/             the application's data root (XDG_DATA_HOME)
#   backup-tool/      the fake backup tool's state; the iPhone's files are
#                     backup-tool/devices/<UDID>/<domain>/<path>
#   usbmuxd           the simulated iPhone's socket
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for program in shell/quillobarte-vantorisk tools/android/qv-sim-companion tools/ios/qv-sim-iphone \
               tools/ios/qv-fake-backup-tool tools/ios/sample-iphone/device.ini generated/BuildConfig.h; do
  if [ ! -e "$build/$program" ]; then
    echo "missing $build/$program: build first (bash scripts/build.sh)" >&2
    exit 1
  fi
done
build=$(cd "$build" && pwd)
udid=$(sed -n 's/.*kUdid\[\] = "\([0-9a-f]*\)".*/\1/p' tools/ios/SimIPhoneSample.h)
product=$(sed -n 's/.*productId\[\] = "\([0-9A-F]*\)".*/\1/p' "$build/generated/BuildConfig.h")

root=${QV_ROAD_ROOT:-$(mktemp -d "${TMPDIR:-/tmp}/quillobarte-road.XXXXXX")}
mkdir -p "$root"
root=$(cd "$root" && pwd)
if [ -e "$root/data" ] || [ -e "$root/backup-tool" ]; then
  echo "$root already holds a road: remove it or choose another QV_ROAD_ROOT" >&2
  exit 1
fi
mkdir -p "$root/backup-tool/devices" "$root/data"
cp -R "$build/tools/ios/sample-iphone" "$root/backup-tool/devices/$udid"
# Device backups go below the data root rather than on the largest volume.
datadir="$root/data/QuilloBarte/$product"
mkdir -p "$datadir" "$root/backups"
chmod 700 "$root/data" "$root/data/QuilloBarte" "$datadir"
printf '%s' "$root/backups" > "$datadir/__quillobarte_iosbk_temp.path"

pids=()
stop() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop EXIT

# Starts a simulator with its output in LOG and waits up to two minutes (a
# loaded machine is slow) for its READY line; one that ends first or is not
# ready by then ends the road with its log.
simulate() {
  local ready=$1 log=$2
  shift 2
  "$@" > "$log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1200); do
    grep -qF -- "$ready" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "${1##*/} did not start; its log ($log):" >&2
  cat "$log" >&2
  exit 1
}
simulate "Simulated companion app on" "$root/sim-companion.log" \
  "$build/tools/android/qv-sim-companion" --listen 127.0.0.1 --port 48889
simulate "USBMUXD_SOCKET_ADDRESS=" "$root/sim-iphone.log" \
  "$build/tools/ios/qv-sim-iphone" "$root/backup-tool" "$udid" "$root/usbmuxd"

cat <<TEXT
Road folder: $root
The simulated iPhone "Sim iPhone" joins the device tree by itself.
Connect the Android phone: Tools > Connect Android Phone via WiFi, address 127.0.0.1.
The iPhone's files (what a restore changes): $root/backup-tool/devices/$udid
Quitting the application stops both simulators; to start over, run this script again (a new folder).
TEXT

XDG_DATA_HOME="$root/data" \
USBMUXD_SOCKET_ADDRESS="UNIX:$root/usbmuxd" \
QUILLOBARTE_BACKUP_TOOL="$build/tools/ios/qv-fake-backup-tool" \
QUILLOBARTE_FAKE_BACKUP_STATE="$root/backup-tool" \
  "$build/shell/quillobarte-vantorisk" || true
