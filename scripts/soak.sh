#!/usr/bin/env bash
# The long reliability runs, under AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   1. the soak run: a sample ship stepped STEPS times (default 100000) with
#      smashes and grabs at random places on a fixed seed, the world checked
#      after every step;
#   2. the leak check: the Load Ship path LOADS times (default 1000), memory
#      compared between the second load and the last, and LeakSanitizer at exit;
#   3. the same leak check in a normal build under valgrind --leak-check=full.
#   scripts/soak.sh [STEPS [LOADS [SHIP_PICTURE]]]
# The sanitizer runs use an optimised build of their own (build-soak), some
# seven times faster than the debug one of test.sh; the valgrind run uses
# test.sh's normal build. SOAK_SANITIZE_BUILD and SOAK_BUILD choose other
# folders, SOAK_SEED another seed.
set -euo pipefail
cd "$(dirname "$0")/.."

steps=${1:-100000}
loads=${2:-1000}
ship=${3:-data/ships/fishing-boat.png}
sanitizeDir=${SOAK_SANITIZE_BUILD:-build-soak}
plainDir=${SOAK_BUILD:-build}
jobs=$(nproc 2>/dev/null || echo 2)
tools=(flotsimSoak flotsimLeakCheck)

cmake -S . -B "$sanitizeDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOTSIM_SANITIZE=ON >/dev/null
cmake --build "$sanitizeDir" -j "$jobs" --target "${tools[@]}"
cmake -S . -B "$plainDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$plainDir" -j "$jobs" --target flotsimLeakCheck

export GLIBC_TUNABLES=glibc.malloc.tcache_count=0
echo "== soak: $steps steps of $ship (sanitizers) =="
"$sanitizeDir/tests/soak/flotsimSoak" . "$ship" "$steps" ${SOAK_SEED:-} | tail -n 1
echo "== leak check: $loads loads (sanitizers, LeakSanitizer) =="
"$sanitizeDir/tests/soak/flotsimLeakCheck" . "$ship" "$loads"
echo "== leak check: $loads loads (valgrind) =="
valgrind --leak-check=full --errors-for-leak-kinds=definite,possible --error-exitcode=1 -q \
    --suppressions=tests/soak/valgrind.supp \
    "$plainDir/tests/soak/flotsimLeakCheck" . "$ship" "$loads"
echo "soak and leak checks passed"
