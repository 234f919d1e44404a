#!/usr/bin/env bash
# Through the real devices: a held click on the menu's exit button opens the
# editor (its lower panel appears), and ESC held then ends it with status 0.
source "$(dirname "$0")/e2e_lib.sh"

# Waits up to $3 seconds for the screen pixel ($1, $2) to read $4.
wait_for_pixel() {
    for _ in $(seq $(( $3 * 10 ))); do
        [ "$(pixel_at "$1" "$2")" = "$4" ] && return 0
        sleep 0.1
    done
    return 1
}

prepare_workdir
start_editor
window=$(wait_for_window)
[ "$(pixel_at 5 595)" = "0,0,0" ] || fail "the menu is not showing: $(pixel_at 5 595)"
opened=no
for _ in $(seq 3); do
    xdotool mousemove --window "$window" 400 470 mousedown 1
    sleep 0.15
    xdotool mouseup 1
    xdotool mousemove --window "$window" 300 300
    if wait_for_pixel 5 595 3 "80,120,120"; then opened=yes; break; fi
done
[ "$opened" = yes ] || fail "the editor's panel is not showing: $(pixel_at 5 595)"
quit_with_escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
