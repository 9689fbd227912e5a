#!/usr/bin/env bash
# Installs a built tree into a fresh temporary prefix as `cmake --install`
# does for a user, checks the program, its menu entry (desktop-file-validate)
# and its icons, and runs the smoke check on the installed program.
#
#   bash scripts/check-install.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillobarte-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install check of $build: $1" >&2
  exit 1
}
cmake --install "$build" --prefix "$prefix" > /dev/null
program=$prefix/bin/quillobarte-vantorisk
entry=$prefix/share/applications/quillobarte-vantorisk.desktop
[ -x "$program" ] || fail "no program $program"
[ -f "$prefix/bin/qv_webbubbles.so" ] || fail "no web engine module beside the program"
for icon in scalable/apps/quillobarte-vantorisk.svg 256x256/apps/quillobarte-vantorisk.png; do
  [ -s "$prefix/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
[ -f "$entry" ] || fail "no menu entry $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qxF "Exec=\"$program\"" "$entry" || fail "the menu entry does not start $program"
bash scripts/smoke.sh "$program"
echo "install check of $build: program, menu entry and icons installed"
