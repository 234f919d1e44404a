#!/usr/bin/env bash
# tarvilo edit opens on the highest layer that holds a tile on page 1, so the
# map is seen whole: layer 3's tile shows over layer 1 (dimmed), and a click
# paints into layer 3, which Ctrl+S then saves. The tile-set is the sample
# tiles20.png that preparing the folder copies in.
source "$(dirname "$0")/e2e_lib.sh"

maps=$work/maps
mkdir -p "$maps"
# 5 x 4 cells of 20 px, one page: tile 1 in cell (0, 0) of layer 1, tile 3 in
# cell (0, 1) of layer 3, layer 2 empty.
row() { printf '%s\r\n' "$1"; }
{
    row tiles20.png; row "20 20 5 4 1"; row 1
    row "  1  -1  -1  -1  -1 "
    for _ in 1 2 3; do row " -1  -1  -1  -1  -1 "; done
} >"$maps/map1.txt"
{
    row 1
    row " -1   3  -1  -1  -1 "
    for _ in 1 2 3; do row " -1  -1  -1  -1  -1 "; done
} >"$maps/map3.txt"

# Pixel (5, 11) of a sample tile n is its base colour (off its border and diagonals).
tile3="201,129,127"
tile0="60,50,40"

(cd "$work" && exec "$binary" edit -C maps >>"$work/stdout" 2>>"$work/stderr") &
pid=$!
window=$(wait_for_window)
wait_for_pixel 5 595 "80,120,120" 30                  # the editor's panel
wait_for_pixel $((20 + 1 + 5)) $((1 + 11)) "$tile3" 10 # layer 3's tile in cell (0, 1), not layer 1's "?" box
tile1_dimmed=$(pixel_at $((1 + 5)) $((1 + 11)))
[ "$tile1_dimmed" != "107,133,69" ] || fail "layer 1's tile is not dimmed under the active layer 3"

# A click on cell (0, 2) paints the selected tile 0 into layer 3.
click_until_pixel 10 "$window" 50 10 $((40 + 1 + 5)) $((1 + 11)) "$tile0" ||
    fail "the click painted nothing visible: $(pixel_at 46 12)"
xdotool keydown ctrl keydown s
sleep 0.15
xdotool keyup s keyup ctrl
for _ in $(seq 100); do
    grep -q '^ -1   3   0  -1  -1 ' "$maps/map3.txt" && break
    sleep 0.1
done
grep -q '^ -1   3   0  -1  -1 ' "$maps/map3.txt" || fail "layer 3 was not painted and saved: $(sed -n 2p "$maps/map3.txt")"
grep -q '^  1  -1  -1  -1  -1 ' "$maps/map1.txt" || fail "layer 1 changed: $(sed -n 4p "$maps/map1.txt")"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
