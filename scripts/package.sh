#!/usr/bin/env bash
# Builds the Debian package build-package/pelorin_VERSION_ARCH.deb with
# Debian's hardening flags (its own build tree, without tests and
# benchmarks), checks it with lintian, and prints the package's path as the
# last line of standard output. A lintian error fails the build; warnings
# are shown.
#
#   scripts/package.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

build=build-package
# Debian's build flags, as a package built by dpkg-buildpackage gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Through ccache when there is one, as scripts/test.sh builds.
launcher=
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    launcher=ccache
fi

echo "== Building the package" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DPELORIN_TESTS=OFF -DPELORIN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$build" >&2
rm -f "$build"/pelorin_*.deb
(cd "$build" && cpack -G DEB >&2)

debs=("$build"/pelorin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: cpack made no single pelorin_*.deb" >&2; exit 1; }
deb=${debs[0]}

echo "== lintian $deb" >&2
# --fail-on error: warnings are reported, errors end the build.
lintian --fail-on error --display-level ">=warning" --info "$deb" >&2

echo "$root/$deb"
