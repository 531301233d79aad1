#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a while on its seeds.
#   scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]
# Default: 600 seconds for each of fuzzCatalogue and fuzzShipPicture.
# Inputs the fuzzer finds interesting collect in build-fuzz/fuzz-corpus/ and
# are reused by the next run; an input that breaks a target, or takes more
# than 5 s, is written to build-fuzz/fuzz-findings/ and the script exits
# non-zero. Once fixed, a finding belongs in tests/fuzz/regressions/catalogue/
# or .../picture/.
# FUZZ_BUILD_DIR chooses another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzzCatalogue fuzzShipPicture)
dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DFLOTSIM_FUZZ=ON -DFLOTSIM_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
dir=$(cd "$dir" && pwd) # the targets work in a scratch folder of their own

status=0
for target in "${targets[@]}"; do
    case $target in
        fuzzCatalogue) seeds=catalogue ;;
        fuzzShipPicture) seeds=picture ;;
        *) echo "unknown target $target"; exit 2 ;;
    esac
    corpus="$dir/fuzz-corpus/$target"
    findings="$dir/fuzz-findings"
    mkdir -p "$corpus" "$findings"
    echo "== $target: $seconds s =="
    # One input may take at most 5 s and 4 GiB before it counts as a finding:
    # a slow input is a fault too (a small file must never hold the program
    # up). The slowest sound inputs take about a second of processor time in
    # this build; the timeout counts wall time, so a busy machine needs the
    # margin.
    if ! "$dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$corpus" "$dir/tests/fuzz/seeds/$seeds" 2>"$dir/$target.log"; then
        status=1
        echo "$target found a fault; its input is in $findings/"
    fi
    grep -E "^(stat::|Done|INFO: seed corpus|==[0-9]+==ERROR|SUMMARY)" "$dir/$target.log" || true
done
exit $status
