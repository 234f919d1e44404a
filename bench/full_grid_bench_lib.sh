# Shared by the whole-process benchmarks on full-grid map sets (diff_bench.sh,
# merge_bench.sh): their arguments [BUILD_DIR] [RUNS], the binaries, a scratch
# folder removed at the end, no display, and the median of numbers on stdin.
# shellcheck shell=bash
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-5}
tarvilo=$build/tarvilo
tool=$build/bench/full_set_tool
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvilo-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DISPLAY

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
