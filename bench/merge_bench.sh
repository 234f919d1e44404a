#!/usr/bin/env bash
# Whole-process time of `tarvilo merge` on a full-grid layer file (99 pages of
# 200 x 1000 cells): map1.txt of the full set as the base, ours with a block
# of cells painted on page 50, theirs with another on page 70, set against the
# editor's own load of that one layer (a set holding only that map1.txt) in the
# same run. Runs alternate between the two, and the medians are compared.
#   bench/merge_bench.sh [BUILD_DIR] [RUNS]   (default: build, 5; needs about 1 GB of disk)
set -euo pipefail
source "$(dirname "$0")/full_grid_bench_lib.sh"

mkdir -p "$work/set" "$work/layer" "$work/ours"
"$tool" save "$work/set" >/dev/null
cp "$work/set/map1.txt" "$work/layer/"
# ours: a row of page 50 changed; theirs: a row of page 70, each in its own cells.
python3 - "$work/set/map1.txt" "$work/ours.txt" "$work/theirs.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')
def change(page, row, path):
    out = list(lines)
    at = 2 + (page - 1) * 201 + 1 + row
    fields = out[at].split()
    fields[100:140] = [b'7'] * 40
    out[at] = b''.join((b'%3s ' % f) for f in fields)
    open(path, 'wb').write(b'\r\n'.join(out))
change(50, 100, sys.argv[2])
change(70, 10, sys.argv[3])
PY
sync

loads=() merges=()
for ((i = 0; i < runs; ++i)); do
    loads+=("$("$tool" load "$work/layer")")
    cp "$work/ours.txt" "$work/ours/map1.txt"
    start=$(date +%s.%N)
    status=0
    "$tarvilo" merge "$work/set/map1.txt" "$work/ours/map1.txt" "$work/theirs.txt" "$work/ours/map1.txt" || status=$?
    end=$(date +%s.%N)
    [ "$status" -eq 0 ] || { echo "tarvilo merge gave status $status, not 0" >&2; exit 1; }
    merges+=("$(echo "$end - $start" | bc -l)")
done

load=$(printf '%s\n' "${loads[@]}" | median)
merge=$(printf '%s\n' "${merges[@]}" | median)
echo "full-grid layer file: 99 pages of 200 x 1000 cells; medians of $runs runs"
echo "  our load of that layer (in process):   $(printf '%.3f' "$load") s"
echo "  tarvilo merge BASE OURS THEIRS (process): $(printf '%.3f' "$merge") s   = $(printf '%.2f' "$(echo "$merge / $load" | bc -l)") x load (goal <= 3)"
