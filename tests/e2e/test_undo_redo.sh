#!/usr/bin/env bash
# Through the real devices: paint a cell, undo it with Ctrl+Z and redo it with
# Ctrl+Y, each seen on screen, with the title's mark of unsaved work.
source "$(dirname "$0")/e2e_lib.sh"

placeholder="58,88,88"   # the one-tile tile-set while no image is chosen

# press_ctrl KEY: Ctrl and KEY down together for less than the repeat delay
press_ctrl() {
    xdotool keydown ctrl keydown "$1"
    sleep 0.15
    xdotool keyup "$1" keyup ctrl
}

wait_for_title() {
    for _ in $(seq 50); do
        [ "$(xdotool getwindowname "$window")" = "$1" ] && return 0
        sleep 0.1
    done
    fail "window title is '$(xdotool getwindowname "$window")', expected '$1'"
}

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu

empty=$(pixel_at 70 70)                          # cell (1, 1) of the map, empty
[ "$empty" != "$placeholder" ] || fail "the cell shows a tile before painting"
wait_for_title "$title"

click_until_pixel 10 "$window" 90 90 70 70 "$placeholder" || fail "painting shows no tile: $(pixel_at 70 70)"
wait_for_title "$title *"

press_ctrl z
wait_for_other_pixel 70 70 "$placeholder" 10
[ "$(pixel_at 70 70)" = "$empty" ] || fail "after Ctrl+Z the cell shows $(pixel_at 70 70), expected $empty"
wait_for_title "$title"

press_ctrl y
wait_for_pixel 70 70 "$placeholder" 10
wait_for_title "$title *"

repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
