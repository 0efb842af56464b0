#!/usr/bin/env bash
# The snapshot runs the application's message loop with its idle step, as a
# running panel does: a program folder hosting the recording plug-in, whose
# idle procedure writes how often it was called.
#   snapshot_idle_test.sh STAGE RECORDER_DLL WORK
set -euo pipefail
stage=$1 recorder=$2 work=$3
. "$(dirname "$0")/lib.sh"
rm -rf "$work"
mkdir -p "$work/RecApp"
# Copies, since the program finds its folder through /proc/self/exe.
for f in vorlane-snapshot libvorlanekit.so Pixolo.dll; do cp "$stage/$f" "$work/"; done
ln -s "$stage/image" "$work/image"
cp "$recorder" "$work/RecApp/Recorder.dll"
cp "$stage/SysMon/AppSetup.ini" "$stage/SysMon/SubAppSetup.ini" "$work/RecApp/"
printf '[Setup]\nName=RecApp\nAppID=0x5301\nMainDll=Recorder.dll\n' >"$work/AppSetup.ini"

count() {
  local settle=$1
  rm -f "$work/idle"
  # With a command log the recording plug-in's hook lets the panel's messages through.
  VORLANE_RECORDER_IDLE_COUNT="$work/idle" VORLANE_RECORDER_LOG="$work/commands.log" ASAN_OPTIONS=detect_leaks=0 \
    "$work/vorlane-snapshot" "$work/panel.png" --screen 1280x720 --settle-ms "$settle" >/dev/null
  check_png "$work/panel.png" 1280 720
  [ -s "$work/idle" ] || fail "the plug-in's idle procedure was never called ($settle ms)"
  cat "$work/idle"
}
# As in a running panel, the idle step runs each time the queue runs dry
# after messages (the panel's start-up here: this plug-in sets no timer), then
# the loop waits while the clock moves on.
short=$(count 320)
long=$(count 1600)
echo "idle calls: $short in 320 ms, $long in 1600 ms"
[ "$short" -ge 1 ] && [ "$long" -ge "$short" ] || fail "idle calls: $short in 320 ms, $long in 1600 ms"
