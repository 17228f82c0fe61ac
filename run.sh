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

# Local stand-ins of the servers, started below when the program would talk
# to a placeholder address; stopped by their process ids when it ends.
fake_pids=()
stop_fakes() {
  for pid in "${fake_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_fakes EXIT
trap 'exit 130' INT TERM

# start_fake <program> [args...]: starts a fake on a free loopback port in
# this shell (not in a $(...) subshell: a fake ends with the process that
# started it) and sets fake_port (empty when the fake did not come up). The
# fake's first line is "listening 127.0.0.1:<port>".
start_fake() {
  local out
  out=$(mktemp)
  "$@" --port 0 >"$out" &
  fake_pids+=("$!")
  fake_port=""
  for _ in $(seq 1 100); do
    fake_port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$out")
    if [ -n "$fake_port" ]; then break; fi
    sleep 0.1
  done
  rm -f "$out"
}

# The addresses the program would use ("<name> <address> <default|custom>").
addresses=$(build/bin/vynoa_service_addresses)
is_default() { echo "$addresses" | awk -v name="$1" '$1 == name && $3 == "default" {found = 1} END {exit !found}'; }

if is_default server_base_url || is_default music_api_base_url; then
  start_fake build/bin/fake_rest_server
  port=$fake_port
  if [ -z "$port" ]; then
    echo "The local stand-in of the REST servers did not start." >&2
    exit 1
  fi
  echo "No REST servers configured: using the local stand-in at http://127.0.0.1:$port." >&2
  if is_default server_base_url; then export VYNOA_SERVER_BASE_URL="http://127.0.0.1:$port"; fi
  if is_default music_api_base_url; then export VYNOA_MUSIC_API_BASE_URL="http://127.0.0.1:$port"; fi
fi

if is_default synthesis_endpoint; then
  start_fake build/bin/fake_synthesis_server
  if [ -z "$fake_port" ]; then
    echo "The local stand-in of the synthesis service did not start." >&2
    exit 1
  fi
  echo "No synthesis service configured: a local stand-in sings a plain tone along the notes at 127.0.0.1:$fake_port." >&2
  export VYNOA_SYNTHESIS_ENDPOINT="127.0.0.1:$fake_port"
fi

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under a virtual X server (xvfb-run)." >&2
  xvfb-run -a build/bin/vynoa "$@" || status=$?
else
  build/bin/vynoa "$@" || status=$?
fi
exit "$status"
