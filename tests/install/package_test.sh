#!/usr/bin/env bash
# Builds the Debian package of the build folder, unpacks it into a temporary
# root and runs the installed panel headless from there.
#   package_test.sh CPACK BUILD WORK
set -euo pipefail
cpack=$1 build=$2 work=$3
. "$(dirname "$0")/lib.sh"
rm -rf "$work"
mkdir -p "$work"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/vorlane_*.deb)
echo "package: $deb"

# The run-time dependencies found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libpng16-16 libpixman-1-0 libfreetype6 libharfbuzz0b libfontconfig1 libx11-6 libxext6 libxrandr2; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done

# Installed as dpkg would, into a root of its own.
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -c "$deb" >"$work/contents"
for f in vorlane vorlanectl vorlane-snapshot vorlane-gallery; do
  [ "$(readlink "$root/usr/bin/$f")" = "../lib/vorlane/$f" ] || fail "usr/bin/$f is not a link into the program folder"
  [ -x "$root/usr/lib/vorlane/$f" ] || fail "usr/lib/vorlane/$f missing"
done
for f in lunvex libvorlanekit.so Pixolo.dll AppSetup.ini SysMon/sysmon.so SysMon/AppSetup.ini SysMon/SubAppSetup.ini \
         image/left_bg01.png; do
  [ -e "$root/usr/lib/vorlane/$f" ] || fail "usr/lib/vorlane/$f missing"
done
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/lib/vorlane/lunvex</annotate>' \
  "$root/usr/share/polkit-1/actions/org.vorlane.lunvex.policy" || fail "the polkit action does not name /usr/lib/vorlane/lunvex"
grep -q '^Exec=vorlane$' "$root/usr/share/applications/vorlane.desktop" || fail "no desktop entry"
[ ! -e "$root/usr/lib/vorlane/sdk" ] || fail "the SDK staging folder is in the program folder"

# The installed programs use the installed kit, not the build's.
kit=$(ldd "$root/usr/lib/vorlane/vorlane" | awk '/libvorlanekit/ {print $3}')
[ "$kit" = "$root/usr/lib/vorlane/libvorlanekit.so" ] || fail "vorlane loads the kit from '$kit'"

# The panel, started by its command on the path, renders headless from the
# installed program folder.
(cd "$work" && env -u VORLANE_PLATFORM PATH="$root/usr/bin:$PATH" vorlane-snapshot "$work/panel.png" --screen 1280x720 --settle-ms 500)
check_png "$work/panel.png" 1280 720
(cd "$work" && PATH="$root/usr/bin:$PATH" vorlane-gallery "$work/gallery.png" >/dev/null)
[ -s "$work/gallery.png" ] || fail "vorlane-gallery wrote nothing"
echo "installed package runs: $work/panel.png"
