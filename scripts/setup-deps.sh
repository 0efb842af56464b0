#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the panel need.
# Idempotent: quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libpng-dev libpixman-1-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fontconfig
  fonts-liberation2 fonts-dejavu-core
  libx11-dev libxext-dev libxrandr-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils xauth
  pkexec
  gcc-multilib g++-multilib
)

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
