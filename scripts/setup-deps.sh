#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked:
#   setup-deps.sh run       building and running the panel (make run, make install)
#   setup-deps.sh package   that, and making the .deb (make package)
#   setup-deps.sh test      that, and every test (make test)
#   setup-deps.sh bench     building and running the benchmarks (make bench)
#   setup-deps.sh fuzz      building and running the libFuzzer targets (make fuzz)
#   setup-deps.sh format    formatting the sources (make format, make check-format)
# Idempotent: quiet when everything is already there.
set -euo pipefail

# Building: the compiler, CMake and the libraries' development files.
# Running: the fonts the panel draws its text with, pkexec for the launcher's
# elevation, xdpyinfo (x11-utils) to tell whether a display can be opened.
run=(
  build-essential cmake pkg-config
  libpng-dev libpixman-1-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fontconfig
  fonts-liberation2 fonts-dejavu-core
  libx11-dev libxext-dev libxrandr-dev
  x11-utils
  pkexec
)
# The .deb: dpkg-shlibdeps (dpkg-dev) and file find the run-time dependencies.
package=(dpkg-dev file)
# The tests: GoogleTest, an X server and X clients for the end-to-end tests,
# the desktops they run the panel on (Openbox, xfwm4 with its session bus,
# the picom compositing manager, GNOME's mutter with Xwayland and GLib's
# development files for the helper that drives its pointer), the 32-bit
# compiler for the plug-in interface's layout check, clang-format for the
# format check.
test=(
  libgtest-dev libgmock-dev clang-format
  xvfb xdotool xauth
  openbox xfwm4 dbus-bin picom mutter xwayland libglib2.0-dev
  gcc-multilib g++-multilib
)
bench=(libbenchmark-dev)
# Fuzzing: clang with its sanitizer and libFuzzer run-time libraries (only
# recommended by clang's packages, so named here).
fuzz=(clang libclang-rt-dev)
format=(clang-format)

packages=()
case "${1:-run}" in
  run) packages=("${run[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  test) packages=("${run[@]}" "${package[@]}" "${test[@]}") ;;
  bench) packages=("${run[@]}" "${bench[@]}") ;;
  fuzz) packages=("${run[@]}" "${fuzz[@]}") ;;
  format) packages=("${format[@]}") ;;
  *) echo "usage: setup-deps.sh run|package|test|bench|fuzz|format" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing packages: ${missing[*]}" >&2
  echo "setup-deps: run as root (or install them with apt-get) and try again" >&2
  exit 1
fi

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
