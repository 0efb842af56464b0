#!/usr/bin/env bash
# Runs every test of the build folder given; non-zero exit on any failure.
set -euo pipefail
build=${1:-build}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tests run on the headless backend unless a test chooses otherwise.
export VORLANE_PLATFORM=${VORLANE_PLATFORM:-headless}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
