#!/usr/bin/env bash
# The window manager's close request (WM_DELETE_WINDOW, as its close button
# sends it) ends the real editor with status 0: on the menu with nothing
# kept, and in the editor after painting with the work kept in a recovery set
# and the user's map files untouched.
source "$(dirname "$0")/e2e_lib.sh"

# close_until_exit SECONDS: sends the close request until the editor ends.
close_until_exit() {
    local deadline=$(( SECONDS + $1 ))
    while [ $SECONDS -lt "$deadline" ]; do
        "$tools/send_close_request" Tarvilo || fail "no window to close"
        wait_for_exit 2 2>/dev/null && return 0
    done
    fail "the editor did not end on the close request"
}

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
close_until_exit 20
[ "$exit_status" = 0 ] || fail "exit status $exit_status on the menu, expected 0"
[ ! -e "$work/.tarvilo-recovery" ] || fail "nothing was changed, yet a recovery set was written"

start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
click_until_pixel 10 "$window" 90 90 70 70 "58,88,88" || fail "painting shows no tile: $(pixel_at 70 70)"
close_until_exit 20
[ "$exit_status" = 0 ] || fail "exit status $exit_status in the editor, expected 0"
sets=("$work"/.tarvilo-recovery/*/map1.txt)
[ -f "${sets[0]}" ] || fail "the painted work was not kept"
[ ! -e "$work/map1.txt" ] || fail "the user's map1.txt was written"
echo "ok"
