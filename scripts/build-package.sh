#!/usr/bin/env bash
# Builds Flotsim in Release and makes its Debian package with CPack:
# build-package/flotsim_<version>_<arch>.deb, ready for
# `sudo apt-get install ./build-package/flotsim_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

# The package's dependencies are read from the binary by dpkg-shlibdeps
# (dpkg-dev), which comes with the test packages.
scripts/install-deps.sh --tests
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLOTSIM_BUILD_TESTS=OFF \
    -DFLOTSIM_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j "$(nproc 2>/dev/null || echo 2)"
rm -f build-package/flotsim_*.deb
(cd build-package && cpack -G DEB)
ls build-package/flotsim_*.deb
