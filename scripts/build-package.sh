#!/usr/bin/env bash
# Builds Flotsim in Release and makes its Debian package with CPack:
# build-package/flotsim_<version>_<arch>.deb, ready for
# `sudo apt-get install ./build-package/flotsim_*.deb`. lintian checks the
# package; an error or a warning fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

# Building needs the usual packages; the package's dependencies are read from
# the binary by dpkg-shlibdeps (dpkg-dev), and lintian checks the result.
scripts/install-deps.sh --package
# Debian's hardening flags, as a package built by Debian's own tools gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLOTSIM_BUILD_TESTS=OFF \
    -DFLOTSIM_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package -j "$(nproc 2>/dev/null || echo 2)"
rm -f build-package/flotsim_*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/flotsim_*.deb)
lintian --fail-on error,warning "$deb"
echo "$deb"
