#!/usr/bin/env bash
# Without its font the editor ends at once with a message naming the file and status 1.
source "$(dirname "$0")/e2e_lib.sh"

cp "$assets/txt88.txt" "$work/txt88.txt"
start_editor
wait_for_exit 20
[ "$exit_status" = 1 ] || fail "exit status $exit_status, expected 1"
grep -q 'arialbd.ttf' "$work/stderr" || fail "no message naming arialbd.ttf: $(cat "$work/stderr")"
echo "ok"
