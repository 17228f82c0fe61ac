#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, and nothing
# else. Idempotent: asks dpkg first and only calls apt-get when something is
# missing (then runs `apt-get update` once).
#
#   tools/install-deps.sh              the packages below
#   tools/install-deps.sh PKG...       only those (a tool's own needs, e.g. stress-ng)
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache
  # Qt 6 (Core, Gui, Widgets, Network, Sql, Xml, Test) and the SQLite driver
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-5compat-dev
  # Qt's SVG image and icon plugins: without them every SVG resource loads empty
  libqt6svg6
  # Qt's own texts (file dialogs, standard buttons) in Chinese
  qt6-translations-l10n
  # FFmpeg 5.1
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # gRPC and protobuf
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  # smaller libraries
  libquazip1-qt6-dev libsoundtouch-dev libqrcodegencpp-dev libutfcpp-dev
  libgoogle-glog-dev libgflags-dev libssl-dev libcurl4-openssl-dev
  # the desktop's secret store for the account's tokens
  qtkeychain-qt6-dev
  # JUCE 7 modules (sources only) and what they link on Linux
  juce-modules-source-data libasound2-dev libfreetype-dev libfontconfig-dev
  libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  # tests and benchmarks (the X protocol library and Qt's private headers: a
  # test sends the window manager's close through the X server, or what the
  # window system sends through QWindowSystemInterface; a headless compositor
  # and Qt's Wayland platform: the same closes under Wayland)
  libxcb1-dev libgtest-dev libbenchmark-dev qt6-base-private-dev weston qt6-wayland
  xvfb xauth imagemagick sox ffmpeg fonts-wqy-microhei
  # a secret service in a private D-Bus session for the token store's tests
  gnome-keyring dbus-daemon dbus-bin
  # the openssl tool makes the test CA of the loopback fakes at build time
  openssl
)

if [ $# -gt 0 ]; then
  PACKAGES=("$@")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
