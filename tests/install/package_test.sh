#!/usr/bin/env bash
# Builds the Debian package a user gets (from a build without sanitizers),
# installs it into a temporary root and runs the installed panel headless from
# there.
#   package_test.sh CMAKE CPACK SOURCE PRODUCT WORK
# PRODUCT is the product build folder to package (what `make package` packages:
# Release, no sanitizers); when it has not been configured, the product is
# configured and built there first.
#
# As root the package is installed with dpkg itself, into the temporary root
# (--root) with a copy of this machine's package database, so that dpkg checks
# its dependencies against what is installed here, runs its maintainer scripts
# and removes it again. Otherwise it is unpacked there with dpkg-deb.
set -euo pipefail
cmake=$1 cpack=$2 source=$3 product=$4 work=$5
. "$(dirname "$0")/lib.sh"
rm -rf "$work"
mkdir -p "$work"

if [ ! -f "$product/CPackConfig.cmake" ]; then
  echo "building the product in $product"
  "$cmake" -S "$source" -B "$product" -DCMAKE_BUILD_TYPE=Release -DVORLANE_SANITIZE=OFF -DVORLANE_TESTS=OFF \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configuring the product failed"; }
fi
# Up to date when make test has built it; otherwise this builds it.
"$cmake" --build "$product" -j 2 >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "building the product failed"; }
grep -q '^VORLANE_SANITIZE:BOOL=OFF$' "$product/CMakeCache.txt" || fail "$product is built with the sanitizers"

"$cpack" -G DEB --config "$product/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/vorlane_*.deb)
echo "package: $deb"

# The run-time dependencies found by dpkg-shlibdeps: the libraries the program
# links, and not the sanitizer runtimes of a test build.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libpng16-16 libpixman-1-0 libfreetype6 libharfbuzz0b libfontconfig1 libx11-6 libxext6 libxrandr2; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done
if grep -Eq '\blib(asan|ubsan|tsan|lsan)[0-9]*\b' <<<"$depends"; then
  fail "Depends names a sanitizer runtime"
fi

root=$work/root
mkdir -p "$root"
if [ "$(id -u)" -eq 0 ]; then
  # dpkg's database of the root: this machine's installed packages (their file
  # lists are not needed, hence the warnings that are filtered out).
  admin=$root/var/lib/dpkg
  mkdir -p "$admin/info" "$admin/updates"
  cp /var/lib/dpkg/status "$admin/status"
  # The maintainer scripts run outside the root (--force-script-chrootless):
  # the root has no shell to run them with.
  dpkg=(dpkg --root="$root" --log="$work/dpkg.log" --force-script-chrootless)
  "${dpkg[@]}" -i "$deb" >"$work/dpkg-install.log" 2>&1 ||
    { grep -v 'files list file for package' "$work/dpkg-install.log"; fail "dpkg -i refused the package"; }
  status=$("${dpkg[@]}" -s vorlane | sed -n 's/^Status: //p')
  [ "$status" = "install ok installed" ] || fail "after dpkg -i the package is '$status'"
  echo "installed with dpkg into $root"
else
  dpkg-deb -x "$deb" "$root"
  echo "not root: unpacked with dpkg-deb into $root"
fi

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

# The installed programs use the installed kit, not the build's, and no
# sanitizer runtime.
libs=$(ldd "$root/usr/lib/vorlane/vorlane")
kit=$(awk '/libvorlanekit/ {print $3}' <<<"$libs")
[ "$kit" = "$root/usr/lib/vorlane/libvorlanekit.so" ] || fail "vorlane loads the kit from '$kit'"
if grep -Eq 'lib(asan|ubsan)' <<<"$libs"; then
  fail "the installed vorlane loads a sanitizer runtime"
fi

# The panel, started by its command on the path, renders headless from the
# installed program folder.
(cd "$work" && env -u VORLANE_PLATFORM PATH="$root/usr/bin:$PATH" vorlane-snapshot "$work/panel.png" --screen 1280x720 --settle-ms 500)
check_png "$work/panel.png" 1280 720
(cd "$work" && PATH="$root/usr/bin:$PATH" vorlane-gallery "$work/gallery.png" >/dev/null)
[ -s "$work/gallery.png" ] || fail "vorlane-gallery wrote nothing"
echo "installed package runs: $work/panel.png"

# dpkg removes everything it installed.
if [ "$(id -u)" -eq 0 ]; then
  "${dpkg[@]}" --purge vorlane >"$work/dpkg-purge.log" 2>&1 ||
    { grep -v 'files list file for package' "$work/dpkg-purge.log"; fail "dpkg --purge failed"; }
  left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
  [ -z "$left" ] || fail "dpkg --purge left: $left"
  echo "removed with dpkg --purge"
fi
