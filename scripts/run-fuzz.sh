#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a short while from its fixtures: the map-set parser (map_load_fuzz) and
# the TMX / TMJ reader of import (tiled_read_fuzz). Fails when a target finds
# a crash, a leak or undefined behaviour; prints each one's inputs a second.
#   scripts/run-fuzz.sh [SECONDS]   (default 30 a target; the build is build-fuzz)
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-30}
build=$repo_root/build-fuzz

install_packages
CC=clang CXX=clang++ cmake -S "$repo_root" -B "$build" -DTARVILO_FUZZ=ON -DTARVILO_TESTS=OFF -DTARVILO_BENCH=OFF \
    >/dev/null
cmake --build "$build" -j "$(nproc)" --target map_load_fuzz tiled_read_fuzz

status=0
for pair in map_load_fuzz:map_load tiled_read_fuzz:tiled_read; do
    target=${pair%%:*} fixtures=$repo_root/tests/fixtures/${pair##*:}
    corpus=$build/corpus-$target
    mkdir -p "$corpus" "$build/crashes-$target"
    log=$build/$target.log
    if (cd "$build/crashes-$target" && "$build/fuzz/$target" "$corpus" "$fixtures" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -timeout=10 >"$log" 2>&1); then
        echo "$target: $(grep -o 'exec/s: [0-9]*' "$log" | tail -n 1) over $seconds s, nothing found"
    else
        echo "$target found a fault; its input is in $build/crashes-$target:" >&2
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
        status=1
    fi
done
exit $status
