#!/usr/bin/env bash
# Installs what both legs of scripts/test.sh need, from Debian's packages:
# the native build's here, the Windows build's in install-windows-deps.sh.
# Run as root on Debian 12; running it again changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils
  libpari-dev pari-gp
  libgtest-dev googletest libbenchmark-dev
  # The reliability legs: valgrind, and clang's libFuzzer and sanitizer
  # runtimes, whose reports llvm-symbolizer names.
  valgrind clang libclang-rt-14-dev llvm
)

"$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"

# The Windows leg of scripts/test.sh.
"$(dirname "$0")/install-windows-deps.sh"
