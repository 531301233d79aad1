#!/usr/bin/env bash
# The long reliability runs, under AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   1. the soak run: a sample ship stepped STEPS times (default 100000) with
#      smashes and grabs at random places on a fixed seed, the world checked
#      after every step;
#   2. the leak check: the Load Ship path LOADS times (default 1000), memory
#      compared between the second load and the last, and LeakSanitizer at exit;
#   3. the same leak check in a normal build under valgrind --leak-check=full;
#   4. the barrier stress: BARRIERS (default 3000000) of the step team's
#      barriers on 2, 3 and 8 threads, in a normal build, threads put to sleep
#      at them often; a hang fails it with each thread's count.
#   scripts/soak.sh [STEPS [LOADS [SHIP_PICTURE [BARRIERS]]]]
# The sanitizer runs use an optimised build of their own (build-soak), some
# seven times faster than the debug one of test.sh; the valgrind run uses
# test.sh's normal build. SOAK_SANITIZE_BUILD and SOAK_BUILD choose other
# folders, SOAK_SEED another seed.
set -euo pipefail
cd "$(dirname "$0")/.."

steps=${1:-100000}
loads=${2:-1000}
ship=${3:-data/ships/fishing-boat.png}
barriers=${4:-3000000}
sanitizeDir=${SOAK_SANITIZE_BUILD:-build-soak}
plainDir=${SOAK_BUILD:-build}
jobs=$(nproc 2>/dev/null || echo 2)
tools=(flotsimSoak flotsimLeakCheck)

cmake -S . -B "$sanitizeDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOTSIM_SANITIZE=ON >/dev/null
cmake --build "$sanitizeDir" -j "$jobs" --target "${tools[@]}"
cmake -S . -B "$plainDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$plainDir" -j "$jobs" --target flotsimLeakCheck simTests

export GLIBC_TUNABLES=glibc.malloc.tcache_count=0
echo "== soak: $steps steps of $ship (sanitizers) =="
"$sanitizeDir/tests/soak/flotsimSoak" . "$ship" "$steps" ${SOAK_SEED:-} | tail -n 1
echo "== leak check: $loads loads (sanitizers, LeakSanitizer) =="
"$sanitizeDir/tests/soak/flotsimLeakCheck" . "$ship" "$loads"
echo "== leak check: $loads loads (valgrind) =="
valgrind --leak-check=full --errors-for-leak-kinds=definite,possible --error-exitcode=1 -q \
    --suppressions=tests/soak/valgrind.supp \
    "$plainDir/tests/soak/flotsimLeakCheck" . "$ship" "$loads"
echo "== barrier stress: $barriers barriers on 2, 3 and 8 threads =="
FLOTSIM_STRESS_BARRIERS=$barriers "$plainDir/tests/simTests" --gtest_brief=1 \
    --gtest_filter='stepTeamTest.barriersNeverLoseAWakeUp'
echo "soak, leak checks and barrier stress passed"
