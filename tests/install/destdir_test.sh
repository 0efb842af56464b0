#!/usr/bin/env bash
# cmake --install with a prefix and DESTDIR (what make install runs).
#   destdir_test.sh CMAKE BUILD WORK
set -euo pipefail
cmake=$1 build=$2 work=$3
. "$(dirname "$0")/lib.sh"
rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/root" "$cmake" --install "$build" --prefix /opt/vorlane >"$work/install.log"
root=$work/root/opt/vorlane
for f in vorlane vorlanectl vorlane-snapshot vorlane-gallery; do
  [ "$(readlink "$root/bin/$f")" = "../lib/vorlane/$f" ] || fail "bin/$f is not a link into the program folder"
done
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/opt/vorlane/lib/vorlane/lunvex</annotate>' \
  "$root/share/polkit-1/actions/org.vorlane.lunvex.policy" || fail "the polkit action does not name the installed launcher"
[ -f "$root/share/applications/vorlane.desktop" ] || fail "no desktop entry"
"$root/bin/vorlane-snapshot" "$work/panel.png" --screen 1024x768 --settle-ms 200
check_png "$work/panel.png" 1024 768
echo "installed under DESTDIR: $root"
