#!/usr/bin/env bash
# Whole-process time of `tarvilo diff` on two full-grid map sets (99 pages of
# 200 x 1000 cells, three layers; the second with a block of layer 2 painted on
# page 50), set against the editor's own load of one of them in the same run.
# Runs alternate between the two, and the medians are compared.
#   bench/diff_bench.sh [BUILD_DIR] [RUNS]   (default: build, 5; needs about 1 GB of disk)
set -euo pipefail
source "$(dirname "$0")/full_grid_bench_lib.sh"

mkdir -p "$work/old" "$work/new"
"$tool" save "$work/old" >/dev/null
cp "$work/old"/map*.txt "$work/old"/tiles1024.png "$work/new/"
"$tool" paint "$work/new" >/dev/null
sync

loads=() diffs=()
status=0
for ((i = 0; i < runs; ++i)); do
    loads+=("$("$tool" load "$work/old")")
    start=$(date +%s.%N)
    "$tarvilo" diff "$work/old" "$work/new" >"$work/summary.txt" || status=$?
    end=$(date +%s.%N)
    diffs+=("$(echo "$end - $start" | bc -l)")
done
[ "$status" -eq 1 ] || { echo "tarvilo diff gave status $status, not 1" >&2; exit 1; }

load=$(printf '%s\n' "${loads[@]}" | median)
diff=$(printf '%s\n' "${diffs[@]}" | median)
echo "full grid: 99 pages of 200 x 1000 cells, three layers, two sets; medians of $runs runs"
echo "  our load of one set (in process):  $(printf '%.3f' "$load") s"
echo "  tarvilo diff OLD NEW (process):    $(printf '%.3f' "$diff") s   = $(printf '%.2f' "$(echo "$diff / $load" | bc -l)") x load (goal <= 2)"
echo "  its summary:"
sed 's/^/    /' "$work/summary.txt"
