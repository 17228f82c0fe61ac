#!/usr/bin/env bash
# Installs missing packages, builds and runs every test.
#
#   ./test.sh              everything (tests and benchmarks) in build/
#   ./test.sh --sanitize   the tests only (with ctest arguments, only the
#                          tests they select are built), with AddressSanitizer and
#                          UndefinedBehaviorSanitizer (leak detection on), in
#                          build-asan/; known third-party reports are in
#                          tools/sanitize/lsan.supp
#   ./test.sh --tsan       the tests labelled "tsan" only (the threaded ones),
#                          with ThreadSanitizer, in build-tsan/; only they and
#                          what they link are built; reports from Qt's and the
#                          system's uninstrumented code are in
#                          tools/sanitize/tsan.supp
#
# Extra arguments go to ctest (e.g. ./test.sh -R works).
set -euo pipefail
cd "$(dirname "$0")"

mode=plain
case "${1:-}" in
  --sanitize) mode=address; shift ;;
  --tsan) mode=thread; shift ;;
esac

bash tools/install-deps.sh
# VYNOA_JOBS caps the compile and test jobs (several builds sharing a machine).
jobs="${VYNOA_JOBS:-$(nproc)}"
# Objects compiled alike in two build folders (JUCE in build/ and
# build-asan/) come from the cache once: the folder is not part of the key.
export CCACHE_NOHASHDIR=1
# Paths inside the checkout are hashed relative to it, so another clone of the
# tree (a CI run, a second work tree) reuses what this one compiled.
export CCACHE_BASEDIR="$PWD"
supp="$PWD/tools/sanitize"

# The targets a sanitized run builds: all of `default` without ctest
# arguments; with them (-R, -E, -L ...), only the tests they select, so a
# developer checking a few tests does not build (and store) every one.
targets() {
  local dir=$1 default=$2
  shift 2
  if [[ $# -eq 0 ]]; then
    echo "$default"
  else
    ctest --test-dir "$dir" -N "$@" | sed -n 's/^ *Test *#[0-9]*: *//p'
  fi
}

case "$mode" in
  plain)
    cmake -S . -B build -G Ninja
    cmake --build build -j "$jobs"
    cd build
    ctest --output-on-failure -j "$jobs" "$@"
    ;;
  address)
    cmake -S . -B build-asan -G Ninja -DVYNOA_SANITIZE=address -DVYNOA_BUILD_BENCH=OFF
    # shellcheck disable=SC2046
    cmake --build build-asan -j "$jobs" --target $(targets build-asan vynoa_tests "$@")
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    cd build-asan
    ctest --output-on-failure -j "$jobs" "$@"
    ;;
  thread)
    cmake -S . -B build-tsan -G Ninja -DVYNOA_SANITIZE=thread -DVYNOA_BUILD_BENCH=OFF
    # shellcheck disable=SC2046
    cmake --build build-tsan -j "$jobs" --target $(targets build-tsan vynoa_tsan_tests -L tsan "$@")
    # Qt and the system libraries are not instrumented: what they do inside
    # the calls TSan intercepts is not checked (tools/sanitize/tsan.supp).
    # A test that starts a program forks a threaded process, whose child only
    # runs until it executes the program.
    export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"
    cd build-tsan
    ctest --output-on-failure -j "$jobs" -L tsan "$@"
    ;;
esac
