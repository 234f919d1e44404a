# Shared by the end-to-end tests: a temporary working directory, starting the
# real binary, and xdotool gestures held long enough for the editor's polls.
# shellcheck shell=bash
set -euo pipefail

binary=$1
assets=$2
font=$3
tools=${4:-}  # send_close_request and full_map_set
title='Tarvilo  v.2.2  (2018)'

work=$(mktemp -d /tmp/tarvilo-e2e-XXXXXX)
pid=
xvfb_pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Each test has an X server of its own, so that no other window (the frame
# tests open theirs) takes the pointer or the keyboard.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
start_xvfb "$work/display"

prepare_workdir() {
    cp "$assets/txt88.txt" "$work/txt88.txt"
    cp "$font" "$work/arialbd.ttf"
}

start_editor() {
    (cd "$work" && exec "$binary" >>"$work/stdout" 2>>"$work/stderr") &
    pid=$!
}

# Prints the id of the editor's window once it is mapped, and gives it the
# keyboard focus (a bare X server has no window manager to do that). The
# editor may still be starting up then: what comes next waits for a pixel
# (wait_for_menu, wait_for_pixel) or repeats its gesture until it shows.
wait_for_window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "Tarvilo" 2>/dev/null | head -n1 || true)
        # A window that is gone by the time it is focused (a killed editor's,
        # which the server drops a moment later) is passed over.
        if [ -n "$id" ] && { xdotool windowfocus --sync "$id" >/dev/null 2>&1 ||
            xdotool windowfocus "$id" >/dev/null 2>&1; }; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "the editor's window did not appear" >&2
    kill -0 "$pid" 2>/dev/null && echo "the editor is still running" >&2 || echo "the editor has ended" >&2
    tail -n 20 "$work/stderr" >&2 || true
    return 1
}

# hold_key KEY: down for about 100 ms, so that the editor's polls see it.
hold_key() {
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}

# Waits up to $1 seconds for the editor to end; sets exit_status.
exit_status=
wait_for_exit() {
    for _ in $(seq $(( $1 * 10 ))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            exit_status=0
            wait "$pid" || exit_status=$?
            pid=
            return 0
        fi
        sleep 0.1
    done
    echo "the editor did not end" >&2
    return 1
}

# Prints the colour of the screen pixel at ($1, $2) as "r,g,b".
pixel_at() {
    import -silent -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# The editor reads its devices only once start-up is done (the window shows
# earlier), and on a busy machine that takes seconds: the helpers below repeat
# a gesture until its effect shows, for up to $1 seconds.

# repeat_key_until_exit SECONDS KEY: holds KEY again and again until the editor ends.
repeat_key_until_exit() {
    local deadline=$(( SECONDS + $1 ))
    while [ $SECONDS -lt "$deadline" ]; do
        hold_key "$2"
        wait_for_exit 1 2>/dev/null && return 0
    done
    echo "the editor did not end" >&2
    return 1
}

# wait_for_menu: waits up to 30 seconds for the menu's first frame (its file row frame).
wait_for_menu() {
    for _ in $(seq 300); do
        [ "$(pixel_at 400 159)" = "22,66,66" ] && return 0
        sleep 0.1
    done
    fail "the menu did not show: $(pixel_at 400 159)"
}

# click_until_pixel SECONDS WINDOW X Y PX PY COLOUR: clicks (X, Y) of the window
# until the screen pixel (PX, PY) reads COLOUR ("r,g,b").
click_until_pixel() {
    local deadline=$(( SECONDS + $1 ))
    while [ $SECONDS -lt "$deadline" ]; do
        xdotool mousemove --window "$2" "$3" "$4" mousedown 1
        sleep 0.15
        xdotool mouseup 1
        xdotool mousemove --window "$2" 300 300
        sleep 0.5
        [ "$(pixel_at "$5" "$6")" = "$7" ] && return 0
    done
    return 1
}

# open_editor_from_menu: clicks the menu's exit button until the editor's panel shows.
open_editor_from_menu() {
    click_until_pixel 30 "$window" 400 470 5 595 "80,120,120" ||
        fail "the editor's panel is not showing: $(pixel_at 5 595)"
}

# wait_for_pixel X Y RGB SECONDS: until the screen pixel (X, Y) reads RGB.
wait_for_pixel() {
    for _ in $(seq $(( $4 * 10 ))); do
        [ "$(pixel_at "$1" "$2")" = "$3" ] && return 0
        sleep 0.1
    done
    fail "pixel ($1, $2) is $(pixel_at "$1" "$2"), expected $3"
}

# wait_for_other_pixel X Y RGB SECONDS: until the pixel no longer reads RGB.
wait_for_other_pixel() {
    for _ in $(seq $(( $4 * 10 ))); do
        [ "$(pixel_at "$1" "$2")" != "$3" ] && return 0
        sleep 0.1
    done
    fail "pixel ($1, $2) still reads $3"
}

# click X Y: the left button held over (X, Y) of the window long enough for the polls to see it.
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}
