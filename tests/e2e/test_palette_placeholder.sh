#!/usr/bin/env bash
# Through the real devices: with no tile-set chosen the palette shows the
# one-tile placeholder at (13, 463) inside its well, framed in black.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
[ "$(pixel_at 43 493)" = "58,88,88" ] || fail "no placeholder tile in the palette: $(pixel_at 43 493)"
[ "$(pixel_at 200 493)" = "44,66,66" ] || fail "no palette background beside the tile: $(pixel_at 200 493)"
[ "$(pixel_at 9 525)" = "44,66,66" ] || fail "no well around the palette: $(pixel_at 9 525)"
# the frame's top line lies on y 463 (3 in the palette), which rasterizes to
# the pixel row above or below it
[ "$(pixel_at 40 462)" = "0,0,0" ] || [ "$(pixel_at 40 463)" = "0,0,0" ] ||
    fail "the selection frame is not black: $(pixel_at 40 462) $(pixel_at 40 463)"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
