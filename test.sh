#!/usr/bin/env bash
# Installs missing packages, builds everything (tests and benchmarks) and runs
# every test. Extra arguments go to ctest (e.g. ./test.sh -R works).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
