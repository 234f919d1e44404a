#!/usr/bin/env bash
# Through the real devices: the mouse wheel over the map view steps the zoom
# about the pointer. One notch up at (301, 100) doubles every pixel with the
# map pixel under the pointer kept there: the black outline column at x 300
# of the 60-pixel cells becomes two pixels wide, x 299 and 300, while the box
# pixel under the pointer stays; a notch down returns to 1:1, and one more
# shows the map at half size, black beyond it.
source "$(dirname "$0")/e2e_lib.sh"

box="22,55,55"  # the box of an empty layer-1 cell
black="0,0,0"

# wheel BUTTON: one notch (4 up, 5 down) with the pointer at (301, 100), then
# the pointer moved off, so that it hides no pixel read afterwards.
wheel() {
    xdotool mousemove --window "$window" 301 100
    sleep 0.2
    xdotool mousedown "$1"
    sleep 0.1
    xdotool mouseup "$1"
    sleep 0.2
    xdotool mousemove --window "$window" 700 300
}

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
wait_for_pixel 299 100 "$box" 10
[ "$(pixel_at 300 100)" = "$black" ] || fail "no outline at x 300 at 1:1: $(pixel_at 300 100)"
[ "$(pixel_at 301 100)" = "$box" ] || fail "no box at x 301 at 1:1: $(pixel_at 301 100)"

wheel 4
wait_for_pixel 299 100 "$black" 10
[ "$(pixel_at 300 100)" = "$black" ] || fail "the outline at 2x is not two pixels wide: $(pixel_at 300 100)"
[ "$(pixel_at 301 100)" = "$box" ] || fail "the pixel under the pointer moved: $(pixel_at 301 100)"
[ "$(pixel_at 298 100)" = "$box" ] || fail "the outline at 2x is wider than two pixels: $(pixel_at 298 100)"

wheel 5
wait_for_pixel 299 100 "$box" 10
[ "$(pixel_at 612 72)" = "$box" ] || fail "back at 1:1 cell (1, 10) is not a box: $(pixel_at 612 72)"

wheel 5
# 900 x 600 pixels of map drawn at 450 x 300: black beyond
wait_for_pixel 612 72 "$black" 10
[ "$(pixel_at 200 100)" != "$black" ] || fail "the half-size map is not drawn at (200, 100)"

repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
