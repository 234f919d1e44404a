#!/usr/bin/env bash
# Runs rows of the table of hostile inputs (tests/hostile/hostile_table.sh)
# against the real binary: each must end within its time-out, generous since
# a hang is the fault and not a slow second, with its status and its message.
# Usage: test_hostile_inputs.sh BINARY [ROW...] (every row when none is named).
# A row that opens a window runs on the X display of DISPLAY, or on a virtual
# one started for it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/hostile_table.sh"
source "$here/../../scripts/common.sh"

binary=$(realpath "$1")
shift
rows=("$@")
[ ${#rows[@]} -gt 0 ] || mapfile -t rows < <(hostile_rows)
hang_limit=60  # seconds

scratch=$(mktemp -d /tmp/tarvilo-hostile-XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

failed=0
for row in "${rows[@]}"; do
    hostile_row "$row"
    if [ "$row_editor" = 1 ] && [ -z "${DISPLAY:-}" ]; then
        start_xvfb "$scratch/display"  # sets xvfb_pid and DISPLAY
    fi
    dir="$scratch/$row"
    mkdir -p "$dir"
    hostile_setup "$row" "$dir" "$binary" || { echo "FAIL $row: its files could not be made" >&2; failed=1; continue; }
    status=0
    if [ "$row_editor" = 1 ]; then
        # SIGTERM after row_runs seconds ends a running editor; the outer limit catches one that ignores it.
        (cd "$dir" && timeout -s KILL "$hang_limit" timeout --preserve-status -s TERM "$row_runs" \
            "$binary" "${row_args[@]}" </dev/null >"$dir.out" 2>"$dir.err") || status=$?
    else
        (cd "$dir" && timeout -s KILL "$hang_limit" "$binary" "${row_args[@]}" </dev/null >"$dir.out" 2>"$dir.err") ||
            status=$?
    fi
    if [ "$status" = 137 ]; then
        echo "FAIL $row: still running after $hang_limit s (a hang)" >&2
        failed=1
    elif [ "$status" != "$row_status" ]; then
        echo "FAIL $row: status $status, expected $row_status; stderr: $(head -c 600 "$dir.err")" >&2
        failed=1
    elif [ -n "$row_message" ] && ! cat "$dir.err" "$dir.out" | grep -qF -- "$row_message"; then
        echo "FAIL $row: its output lacks \"$row_message\": $(head -c 600 "$dir.err" "$dir.out")" >&2
        failed=1
    else
        echo "ok $row (status $status): $(cat "$dir.err" "$dir.out" | grep -F -m1 -- "$row_message" | cut -c1-160)"
    fi
    rm -rf "$dir" "$dir.out" "$dir.err"
done
exit $failed
