#!/usr/bin/env bash
# Installs what the 32-bit Windows build (korvath.dll) and its tests need,
# from Debian's packages: the i686 MinGW-w64 cross compilers, Wine to run
# the test programs, GoogleTest's sources to build with the cross
# compiler, and what cross-building PARI from Debian's source package
# takes.  Run as root on Debian 12; running it again changes nothing.
set -euo pipefail

# The -posix compilers have the winpthreads threading that GoogleTest's
# std::mutex needs; the -win32 ones are left out.
packages=(
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386
  googletest cmake ninja-build
  make perl dpkg-dev xz-utils
)

# wine32 is an i386 package; without it Wine cannot start 32-bit programs.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
"$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
