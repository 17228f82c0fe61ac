#!/usr/bin/env bash
# Installs missing packages, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a build/bin/vynoa "$@"
fi
exec build/bin/vynoa "$@"
