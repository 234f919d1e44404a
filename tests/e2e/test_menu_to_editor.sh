#!/usr/bin/env bash
# Through the real devices: a held click on the menu's exit button opens the
# editor (its lower panel appears), and ESC held then ends it with status 0.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
# Start-up empties 240 MB of grids before the menu's first frame: wait for the
# menu's file row frame rather than a fixed time.
for _ in $(seq 200); do [ "$(pixel_at 400 159)" = "22,66,66" ] && break; sleep 0.1; done
[ "$(pixel_at 5 595)" = "0,0,0" ] || fail "the menu is not showing: $(pixel_at 5 595)"
[ "$(pixel_at 400 159)" = "22,66,66" ] || fail "the menu is not showing: $(pixel_at 400 159)"
xdotool mousemove --window "$window" 400 470 mousedown 1
sleep 0.15
xdotool mouseup 1
xdotool mousemove --window "$window" 300 300
sleep 0.5
[ "$(pixel_at 5 595)" = "80,120,120" ] || fail "the editor's panel is not showing: $(pixel_at 5 595)"
hold_key Escape
wait_for_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
