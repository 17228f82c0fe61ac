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
# With no synthesis service configured, a local stand-in sings a plain tone
# along the notes; it is stopped (by its PID) when the program ends.
fake_pid=""
if [ -z "${VYNOA_SYNTHESIS_ENDPOINT:-}" ]; then
  placeholder=$(env -u VYNOA_SYNTHESIS_ENDPOINT build/bin/vynoa_service_addresses \
    | sed -n 's/^synthesis_endpoint_is_placeholder=//p' || true)
  if [ "$placeholder" = "1" ]; then
    fake_out=$(mktemp)
    build/bin/fake_synthesis_server --port 0 >"$fake_out" &
    fake_pid=$!
    for _ in $(seq 100); do
      grep -q '^listening ' "$fake_out" && break
      sleep 0.1
    done
    endpoint=$(sed -n 's/^listening //p' "$fake_out" | head -n 1)
    rm -f "$fake_out"
    if [ -n "$endpoint" ]; then
      echo "No synthesis service configured: a local stand-in listens on $endpoint." >&2
      export VYNOA_SYNTHESIS_ENDPOINT="$endpoint"
    else
      kill "$fake_pid" 2>/dev/null || true
      fake_pid=""
    fi
  fi
fi
stop_fake() { if [ -n "$fake_pid" ]; then kill "$fake_pid" 2>/dev/null || true; fi; }
trap stop_fake EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under a virtual X server (xvfb-run)." >&2
  xvfb-run -a build/bin/vynoa "$@"
else
  build/bin/vynoa "$@"
fi
