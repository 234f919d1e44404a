#!/usr/bin/env bash
# The autosave's cost while painting on the full grid (99 pages of 200 x 1000
# cells, three layers), in one run: the editor paints for SECONDS with the
# autosave off and on, in turn, twice each; the editor's clock keeps the wall
# clock's pace, so with the autosave on it writes the map INTERVAL seconds
# (default 60, as in use) after each change. Reported: the 99th percentile of
# the frame times over the whole runs and over the frames drawn while an
# autosave was under way, the longest frame in which one started (the fork),
# and the most private memory an autosave process held (its own pages and the
# grid pages the editor changed while it wrote: what it needs beyond the grids).
# Usage: bench/autosave_bench.sh [seconds] [interval] [build dir]. Uses $DISPLAY
# when set, otherwise starts an Xvfb of its own. Needs about 1 GB in /tmp.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

seconds=${1:-150}
interval=${2:-60}
build=${3:-$repo_root/build-release}
cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
nice -n 10 cmake --build "$build" -j2 --target autosave_bench >/dev/null

work=$(mktemp -d /tmp/tarvilo-autosave-XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb "$work/display"

for mode in off on off on; do
    "$build/bench/autosave_bench" "$mode" "$seconds" "$interval" | tail -n1 | tee -a "$work/results"
done
# fields: 1 mode, 8 p99, 13 frames during an autosave, 17 p99 during them,
# 21 autosaves, 23 peak_kib, 25 longest frame that started one
awk '
    { n[$1]++; p99[$1] += $8; during[$1] += $17; saves += $21; if ($23 > peak) peak = $23; if ($25 > fork) fork = $25 }
    END {
        off = p99["off"] / n["off"]; on = p99["on"] / n["on"]; d = during["on"] / n["on"]
        printf "p99 frame time: %.2f ms without the autosave, %.2f ms with it (%+.2f ms; goal at most +5 ms)\n", off, on, on - off
        printf "p99 of the frames drawn while an autosave was under way: %.2f ms (%+.2f ms)\n", d, d - off
        printf "autosaves started: %d; longest frame that started one: %.2f ms\n", saves, fork
        printf "most memory an autosave process held: %.1f MB (goal: under 32 MB)\n", peak / 1024
    }' "$work/results"
