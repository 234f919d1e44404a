#!/usr/bin/env bash
# Time and peak memory of every row of the table of hostile inputs
# (tests/hostile/hostile_table.sh), on a Release build, each process under a
# 12 GB address-space cap, measured with /usr/bin/time. Each row must end
# within 2 s and 500 MB; an editor row that runs until its SIGTERM is timed
# from the signal, and its memory is that of the whole run.
#   bench/hostile_bench.sh [BUILD_DIR] [ROW...]   (default: build; every row)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
shift || true
tarvilo=$build/tarvilo
source "$repo/tests/hostile/hostile_table.sh"
source "$repo/scripts/common.sh"
rows=("$@")
[ ${#rows[@]} -gt 0 ] || mapfile -t rows < <(hostile_rows)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvilo-hostile-bench-XXXXXX")
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb "$work/display"

limit_seconds=2
limit_kb=$((500 * 1024))
over=0
printf '%-26s %6s %9s %10s  %s\n' row status seconds "peak MB" verdict
for row in "${rows[@]}"; do
    hostile_row "$row"
    dir="$work/$row"
    mkdir -p "$dir"
    hostile_setup "$row" "$dir" "$tarvilo"
    runs=0
    command=("$tarvilo" "${row_args[@]}")
    if [ "$row_editor" = 1 ]; then
        runs=$row_runs
        command=(timeout --preserve-status -s TERM "$row_runs" "${command[@]}")
    fi
    status=0
    (cd "$dir" && ulimit -v $((12 * 1024 * 1024)) &&
        /usr/bin/time -o "$dir.time" -f '%e %M' timeout -s KILL 60 "${command[@]}" </dev/null >/dev/null 2>"$dir.err") ||
        status=$?
    read -r elapsed peak_kb < <(tail -n 1 "$dir.time")
    # An editor row that ended before its SIGTERM (a failed start) is timed whole.
    seconds=$elapsed
    if (( $(echo "$elapsed >= $runs" | bc -l) )); then seconds=$(echo "$elapsed - $runs" | bc -l); fi
    verdict=ok
    if [ "$status" != "$row_status" ]; then
        verdict="status $status, expected $row_status"
    elif (( $(echo "$seconds > $limit_seconds" | bc -l) )) || [ "$peak_kb" -gt "$limit_kb" ]; then
        verdict="over 2 s or 500 MB"
    fi
    [ "$verdict" = ok ] || over=1
    printf '%-26s %6s %9.2f %10.1f  %s\n' "$row" "$status" "$seconds" "$(echo "$peak_kb / 1024" | bc -l)" "$verdict"
    rm -rf "$dir" "$dir.err" "$dir.time"
done
exit $over
