#!/usr/bin/env bash
# Installs the packages, builds the application alone (no tests) and starts it.
# Only the package installation runs as root (through sudo); the build and the
# application run as the user who called this, also when called through sudo,
# so build/ and the data root belong to that user.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  bash scripts/setup.sh
  exec sudo -u "$SUDO_USER" -H \
    --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,XDG_DATA_HOME,QT_QPA_PLATFORM \
    bash scripts/run.sh "$@"
fi
bash scripts/build.sh
exec build/shell/quillobarte-vantorisk
