#!/usr/bin/env bash
# The real editor opens its titled window and ends with status 0 when ESC is held.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
name=$(xdotool getwindowname "$window")
[ "$name" = "$title" ] || fail "window title is '$name', expected '$title'"

quit_with_escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
