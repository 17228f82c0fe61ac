#!/usr/bin/env bash
# Runs the test suite of the built tree (ctest in build/, as ./test.sh runs
# it) while stress-ng keeps every core busy, for ROUNDS rounds (default 3),
# and prints each round's result. A test that passes on an idle machine but
# waits on a guessed time, assumes an order, or races shows up here.
#
#   tools/stress-tests.sh [ROUNDS] [ctest arguments...]
#   tools/stress-tests.sh 10 -R network     # ten rounds of the network tests
#
# Build first (./test.sh). Installs stress-ng when missing. VYNOA_JOBS caps
# the test jobs as in ./test.sh. Each round's whole output is kept in
# build/stress-tests/round-N.log. Exits non-zero when any round failed.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  rounds="$1"
  shift
fi
if [ "$rounds" -lt 1 ]; then
  echo "stress-tests: ROUNDS must be 1 or more" >&2
  exit 2
fi
if [ ! -f build/CTestTestfile.cmake ]; then
  echo "stress-tests: no built tree in build/; run ./test.sh first" >&2
  exit 2
fi

bash tools/install-deps.sh stress-ng

cores="$(nproc)"
jobs="${VYNOA_JOBS:-$cores}"
logs="$PWD/build/stress-tests"
mkdir -p "$logs"

stress-ng --cpu "$cores" --timeout 0 --quiet &
load_pid=$!
stop_load() {
  if kill -0 "$load_pid" 2>/dev/null; then
    kill -TERM "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM
sleep 1
if ! kill -0 "$load_pid" 2>/dev/null; then
  echo "stress-tests: stress-ng did not start" >&2
  exit 2
fi
echo "stress-ng --cpu $cores is running (pid $load_pid); $rounds round(s), $jobs test job(s)"

failed_rounds=0
for round in $(seq 1 "$rounds"); do
  log="$logs/round-$round.log"
  start=$(date +%s)
  set +e
  ctest --test-dir build --output-on-failure -j "$jobs" "$@" >"$log" 2>&1
  rc=$?
  set -e
  seconds=$(( $(date +%s) - start ))
  summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)"
  if [ "$rc" -eq 0 ]; then
    echo "round $round/$rounds: passed in ${seconds}s: ${summary:-no tests ran}"
  else
    failed_rounds=$((failed_rounds + 1))
    echo "round $round/$rounds: FAILED (ctest exit $rc) in ${seconds}s: ${summary:-see $log}"
    sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    echo "  output: $log"
  fi
done

if [ "$failed_rounds" -gt 0 ]; then
  echo "stress-tests: $failed_rounds of $rounds round(s) failed"
  exit 1
fi
echo "stress-tests: all $rounds round(s) passed"
