#!/usr/bin/env bash
# Cross-builds PARI 2.15 as a static library for i686-w64-mingw32, so that
# korvath.dll carries PARI inside it and needs no libpari DLL at run time.
# The source is Debian's own pari source package.
#
#   build-pari-mingw.sh OUTDIR [BUILDDIR]
#
# Leaves OUTDIR/lib/libpari.a and OUTDIR/include/pari/*.h; does nothing if
# they are already there. BUILDDIR defaults to OUTDIR/build.
# Needs root only when no deb-src entry is configured yet.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 OUTDIR [BUILDDIR]" >&2
    exit 2
fi
out=$(realpath -m "$1")
build=$(realpath -m "${2:-$out/build}")

if [[ -f $out/lib/libpari.a && -f $out/include/pari/pari.h &&
      -f $out/include/pari/paricfg.h ]]; then
    echo "PARI already built in $out"
    exit 0
fi

cc=i686-w64-mingw32-gcc-posix
# Configure runs its probe programs through Wine. Keep the prefix out of
# $HOME (a caller's WINEPREFIX is used as it is, so that one prefix serves
# the whole build), and skip the Mono/Gecko set-up nobody here needs.
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
# Debian's Configure takes a set CFLAGS verbatim, which would drop PARI's -O3.
unset CFLAGS CPPFLAGS

# apt-get source needs deb-src entries; derive them from the system's own
# Debian entries rather than naming a mirror here.
add_source_entries() {
    local d=/etc/apt/sources.list.d
    if [[ -f $d/debian.sources ]]; then
        awk 'function flush() { if (keep) printf "%s\n", buf; buf = ""; keep = 0 }
             /^[[:space:]]*$/ { flush(); next }
             /^Types:/ && / deb( |$)/ { keep = 1; $0 = "Types: deb-src" }
             { buf = buf $0 "\n" }
             END { flush() }' "$d/debian.sources" >"$d/korvath-src.sources"
    fi
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
            >"$d/korvath-src.list"
    fi
    apt-get update -q
}

if ! apt-cache showsrc pari >/dev/null 2>&1; then
    add_source_entries
fi

mkdir -p "$build"
cd "$build"
shopt -s nullglob
srcdirs=(pari-2.15*/)
if [[ ${#srcdirs[@]} -eq 0 ]]; then
    # Downloading as root into a root-owned folder is intended here.
    apt-get source -q -o APT::Sandbox::User=root pari
    srcdirs=(pari-2.15*/)
fi
if [[ ${#srcdirs[@]} -ne 1 ]]; then
    echo "expected one pari-2.15 source tree in $build, found: ${srcdirs[*]:-none}" >&2
    exit 1
fi
src=$build/${srcdirs[0]%/}

# Windows programs write CRLF; Configure would paste the CR into paricfg.h.
cat >"$build/run-wine" <<'EOF'
#!/usr/bin/env bash
set -o pipefail
wine "$@" | tr -d '\r'
EOF
chmod +x "$build/run-wine"

cd "$src"
CC=$cc RUNTEST=$build/run-wine ./Configure --host=i686-mingw --without-gmp \
    --graphic=none --prefix="$out" --libdir="$out/lib" --includedir="$out/include"
objdir=(O*mingw*/)
make -C "${objdir[0]}" -j"$(nproc)" lib-sta
make -C "${objdir[0]}" install-lib-sta install-include

for f in lib/libpari.a include/pari/pari.h include/pari/paricfg.h; do
    if [[ ! -f $out/$f ]]; then
        echo "PARI build left no $out/$f" >&2
        exit 1
    fi
done
echo "PARI built in $out"
