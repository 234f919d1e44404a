#!/usr/bin/env bash
# Through the real devices: Shift held while the left button goes down on cell
# (1, 1) of the map and the pointer dragged to cell (3, 4) shows the yellow
# outline while the button is down and paints nothing; letting go fills the
# twelve cells with the selected tile (the placeholder's) and the outline goes.
source "$(dirname "$0")/e2e_lib.sh"

tile_colour="58,88,88"   # the placeholder tile-set's one tile
empty_colour="22,55,55"  # the box of an empty layer-1 cell
yellow="255,220,0"

# A point of cell (row, column) of the 60-pixel map, off the "?" of an empty cell.
cell_x() { echo $(( $1 * 60 + 12 )); }
cell_y() { echo $(( $1 * 60 + 12 )); }

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
[ "$(pixel_at "$(cell_x 2)" "$(cell_y 2)")" = "$empty_colour" ] ||
    fail "cell (2, 2) is not empty at the start: $(pixel_at "$(cell_x 2)" "$(cell_y 2)")"

# The drag, repeated until its outline shows (the editor may still be busy
# starting); a rectangle painted twice is the same rectangle.
outline_seen=
inside_while_dragging=
deadline=$(( SECONDS + 30 ))
while [ $SECONDS -lt $deadline ] && [ -z "$outline_seen" ]; do
    xdotool mousemove --window "$window" 90 90
    xdotool keydown shift
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool keyup shift  # Shift counts at the press only
    xdotool mousemove --window "$window" 150 150
    sleep 0.2
    xdotool mousemove --window "$window" 270 210
    sleep 0.5
    # cells (1, 1) to (3, 4): the outline's left line at x 60, top line at y 60
    if [ "$(pixel_at 60 150)" = "$yellow" ] && [ "$(pixel_at 180 60)" = "$yellow" ]; then
        outline_seen=1
        inside_while_dragging=$(pixel_at "$(cell_x 2)" "$(cell_y 2)")
    fi
    xdotool mouseup 1
    sleep 0.5
done
[ -n "$outline_seen" ] || fail "no outline while dragging: $(pixel_at 60 150) $(pixel_at 180 60)"
[ "$inside_while_dragging" = "$empty_colour" ] || fail "painted before the release: $inside_while_dragging"

xdotool mousemove --window "$window" 500 300
sleep 0.5
for row in 1 2 3; do
    for column in 1 2 3 4; do
        got=$(pixel_at "$(cell_x $column)" "$(cell_y $row)")
        [ "$got" = "$tile_colour" ] || fail "cell ($row, $column) not filled: $got"
    done
done
for cell in "0 1" "4 2" "2 0" "2 5"; do
    set -- $cell
    got=$(pixel_at "$(cell_x "$2")" "$(cell_y "$1")")
    [ "$got" = "$empty_colour" ] || fail "cell ($1, $2) outside the rectangle changed: $got"
done
[ "$(pixel_at 60 150)" != "$yellow" ] || fail "the outline stayed after the release"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
