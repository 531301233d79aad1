#!/usr/bin/env bash
# Builds Flotsim in Release and starts it with the start-up ship and the
# material catalogue.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLOTSIM_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 2)"

if [ ! -x build-release/app/flotsim ]; then
    echo "The desktop program is not built yet; only the simulation library exists." >&2
    exit 1
fi
# The program reads data/materials.json and ship.png from its working folder;
# the build prepares that folder beside the binary.
cd build-release/app
exec ./flotsim
