#!/usr/bin/env bash
# Whole-process timings of the command line on the full grid (99 pages of
# 200 x 1000 cells, three layers, a 1024 x 1024 tile-set of 32 px tiles), set
# against the editor's own save and load and against the peer `tiled
# --export-map` (one process per file) in the same run, and the render of a
# 200 x 1000 page of 20 px tiles shrunk to a quarter.
#   bench/cli_bench.sh [BUILD_DIR]      (default: build; needs about 1.5 GB of disk)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
tarvilo=$build/tarvilo
tool=$build/bench/full_set_tool
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvilo-cli-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DISPLAY
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}

# seconds of one command, wall clock; each starts with nothing that an earlier
# step wrote still waiting to go to disk, which would otherwise land on
# whichever step comes next
timed() { local start end; sync; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
fmt() { printf '%.3f' "$1"; }

mkdir -p "$work/set" "$work/tmx" "$work/back" "$work/peer" "$work/tall"
save=$("$tool" save "$work/set")
load=$("$tool" load "$work/set")
export_tmx=$(cd "$work/set" && timed "$tarvilo" export tmx -o "$work/tmx/level")
files=("$work"/tmx/level-page-*.tmx)
cp "$work/set/tiles1024.png" "$work/tmx/"
import_tmx=$(cd "$work/back" && timed "$tarvilo" import "${files[@]}")
peer=n/a
if command -v tiled >/dev/null; then
    sync
    start=$(date +%s.%N)
    for f in "${files[@]}"; do tiled --export-map json "$f" "$work/peer/$(basename "$f" .tmx).tmj" >/dev/null 2>&1; done
    end=$(date +%s.%N)
    peer=$(echo "$end - $start" | bc -l)
fi
cp "$build/share/tarvilo/tiles20.png" "$work/tall/"
"$tool" tall "$work/tall"
render=$(cd "$work/tall" && timed "$tarvilo" render --scale 0.25 -o "$work/tall/quarter.png")
render_view=$(cd "$work/tall" && timed "$tarvilo" render --view --scale 0.25 -o "$work/tall/quarter-view.png")

echo "full grid: 99 pages of 200 x 1000 cells, three layers, 1024 x 1024 tile-set of 32 px tiles"
echo "  our save (in process):            $(fmt "$save") s"
echo "  our load (in process):            $(fmt "$load") s"
echo "  tarvilo export tmx (99 files):    $(fmt "$export_tmx") s   = $(fmt "$(echo "$export_tmx / $save" | bc -l)") x save (goal <= 2)"
echo "  tarvilo import (99 TMX files):    $(fmt "$import_tmx") s   = $(fmt "$(echo "$import_tmx / $load" | bc -l)") x load (goal <= 2)"
if [ "$peer" != n/a ]; then
    echo "  tiled --export-map, 99 processes: $(fmt "$peer") s   (export and import must each take less)"
fi
echo "render of a 200 x 1000 page of 20 px tiles at --scale 0.25 (goal <= 2 s):"
echo "  tiles:  $(fmt "$render") s"
echo "  --view: $(fmt "$render_view") s"
