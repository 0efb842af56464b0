#!/usr/bin/env bash
# Runs the staged panel: on the display when one can be opened, otherwise on the
# headless backend, rendering the running panel to a PNG.
set -euo pipefail
build=${1:-build}
stage="$build/stage"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
if [ -x "$stage/vorlane" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run: starting $stage/vorlane on display $DISPLAY"
  exec "$stage/vorlane"
fi
if [ -x "$stage/vorlane-snapshot" ]; then
  out="$build/panel.png"
  echo "run: no display; rendering the panel headless with $stage/vorlane-snapshot"
  "$stage/vorlane-snapshot" "$out"
  echo "run: wrote $(realpath "$out")"
  exit 0
fi
echo "run: $stage has neither vorlane nor vorlane-snapshot: build it first (make run)" >&2
exit 1
