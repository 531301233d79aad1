#!/usr/bin/env bash
# Builds Flotsim and runs the whole test suite twice: once in a normal build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer; then runs the
# simulation's threading tests under ThreadSanitizer; then builds the fuzz
# targets with clang and runs each briefly on its seeds. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests

jobs=$(nproc 2>/dev/null || echo 2)
status=0

# run_suite <build folder> [ctest arguments --] <cmake arguments>
run_suite() {
    local dir=$1
    shift
    local select=()
    if [[ " $* " == *" -- "* ]]; then
        while [[ $1 != -- ]]; do
            select+=("$1")
            shift
        done
        shift
    fi
    cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" "${select[@]}") || status=1
}

echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (address, undefined) =="
# The long reference scenes run here on one thread only; the normal build runs
# them on 2, 3 and 8 threads too, and the shorter threaded tests run in both.
run_suite build-sanitize -E 'arrayStepMatchesObjectStepBitForBit/threads[238]' -- \
    -DCMAKE_BUILD_TYPE=Debug -DFLOTSIM_SANITIZE=ON -DFLOTSIM_BUILD_BENCH=OFF
echo "== thread sanitizer build (the step's threads: simulation tests that split the step) =="
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    run_suite build-tsan -R 'stepTeamTest|determinismTest|changesBetweenStepsAreSeen' -- \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOTSIM_TSAN=ON -DFLOTSIM_BUILD_APP=OFF -DFLOTSIM_BUILD_BENCH=OFF
echo "== fuzz targets (clang, address, undefined), 25 s each =="
FUZZ_BUILD_DIR=build-fuzz scripts/fuzz.sh 25 || status=1

exit $status
