#!/usr/bin/env bash
# Through the real keyboard: Ctrl with - or keypad - steps the map view out,
# Ctrl with = or keypad + in, Ctrl+0 back to 1:1 and Ctrl+9 to the largest step
# at which the whole map fits; a step other than 1:1 is labelled at the view's
# top left. The 900 x 600 pixels of the empty map are drawn at 450 x 300 at
# 1/2, black beyond them (at (612, 72), a box at 1:1), and fit the view at 1/2.
source "$(dirname "$0")/e2e_lib.sh"

box="22,55,55"  # the box of an empty layer-1 cell
black="0,0,0"

# chord KEYS: held about 150 ms with the pointer off the view's top left.
chord() {
    xdotool mousemove --window "$window" 700 300
    sleep 0.1
    hold_key "$1"
}

# Whether the step label's yellow shows in its box at (8, 4).
label_shown() {
    local pixels
    pixels=$(import -silent -window root -crop 40x18+8+4 -depth 8 txt:- 2>/dev/null)
    [[ $pixels == *"(222,222,22)"* ]]
}

wait_for_label() {  # yes|no SECONDS
    for _ in $(seq $(( $2 * 10 ))); do
        if label_shown; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
        sleep 0.1
    done
    fail "the step label is $( label_shown && echo shown || echo missing ), expected $1"
}

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
wait_for_pixel 612 72 "$box" 10
label_shown && fail "a step label shows at 1:1"

chord ctrl+minus
wait_for_pixel 612 72 "$black" 10
wait_for_label yes 5
[ "$(pixel_at 200 100)" != "$black" ] || fail "the half-size map is not drawn at (200, 100)"

chord ctrl+0
wait_for_pixel 612 72 "$box" 10
wait_for_label no 5

chord ctrl+KP_Subtract
wait_for_pixel 612 72 "$black" 10
chord ctrl+KP_Add
wait_for_pixel 612 72 "$box" 10
wait_for_label no 5

chord ctrl+9
wait_for_pixel 612 72 "$black" 10
wait_for_label yes 5
chord ctrl+equal  # 1:1 again
wait_for_pixel 612 72 "$box" 10
wait_for_label no 5
chord ctrl+equal  # 2x
wait_for_label yes 5

repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
