#!/usr/bin/env bash
# Installs what the native build and its tests need, from Debian's
# packages.  Run as root on Debian 12; running it again changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils
  libpari-dev pari-gp
  libgtest-dev googletest libbenchmark-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
