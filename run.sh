#!/usr/bin/env bash
# Installs missing packages, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
# Without a sound card the engine may use its paced null device instead.
if [ ! -d /dev/snd ]; then
  echo "No sound device: the audio engine plays into its null device." >&2
  export VYNOA_AUDIO_DEVICE="${VYNOA_AUDIO_DEVICE:-null}"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a build/bin/vynoa "$@"
fi
exec build/bin/vynoa "$@"
