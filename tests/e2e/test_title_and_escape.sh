#!/usr/bin/env bash
# The real editor opens its titled window and ends with status 0 when ESC is held.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
name=$(xdotool getwindowname "$window")
[ "$name" = "$title" ] || fail "window title is '$name', expected '$title'"

# Keyboard focus follows the pointer on a bare X server: point into the window.
xdotool mousemove --window "$window" 400 300
# ESC must come once the menu polls: wait for its first frame (its file row frame).
for _ in $(seq 200); do [ "$(pixel_at 400 159)" = "22,66,66" ] && break; sleep 0.1; done
hold_key Escape
wait_for_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
