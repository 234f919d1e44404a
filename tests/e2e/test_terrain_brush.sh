#!/usr/bin/env bash
# Through the real devices, on a tile-set set up with `tarvilo terrain init`
# (corner16: tile 16 i + j has sand at its top-left corner when bit 0 of j is
# set, top-right bit 1 of j, bottom-left bit 0 of i, bottom-right bit 1 of i):
# T shows the terrains, a click picks sand, a left drag over cells (2, 2) to
# (2, 4) of a grass map paints them, and Ctrl+S saves cells whose corners are
# sand exactly where they touch the stroke; `tarvilo terrain check` agrees.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
(cd "$work" && "$binary" init >/dev/null 2>&1) || fail "tarvilo init failed"
{
    printf 'tiles20.png\r\n20 20 10 6 1\r\n1\r\n'
    for _ in 1 2 3 4 5 6; do printf '  0   0   0   0   0   0   0   0   0   0 \r\n'; done
} >"$work/map1.txt"
(cd "$work" && "$binary" terrain init ground --layout corner16 --at 0 --terrains grass,sand >/dev/null 2>&1) ||
    fail "terrain init failed"

(cd "$work" && exec "$binary" edit >>"$work/stdout" 2>>"$work/stderr") &
pid=$!
window=$(wait_for_window)
wait_for_pixel 5 595 "80,120,120" 30

# The palette's second slot: tile 1 of the tile-set, then sand's tile (51) once T is pressed.
slot_x=43 slot_y=473
tiles_slot=$(pixel_at $slot_x $slot_y)
xdotool mousemove --window "$window" 600 300
hold_key t
wait_for_other_pixel $slot_x $slot_y "$tiles_slot" 10
click $slot_x $slot_y

# The stroke, along row 2 from column 2 to 4, cells of 20 pixels.
before=$(pixel_at 50 50)
xdotool mousemove --window "$window" 50 50
sleep 0.1
xdotool mousedown 1
sleep 0.15
xdotool mousemove --window "$window" 70 50
sleep 0.15
xdotool mousemove --window "$window" 90 50
sleep 0.15
xdotool mouseup 1
wait_for_other_pixel 50 50 "$before" 10
xdotool mousemove --window "$window" 600 300

saved_before=$(cat "$work/map1.txt")
xdotool keydown ctrl
sleep 0.1
hold_key s
xdotool keyup ctrl
for _ in $(seq 100); do
    [ "$(cat "$work/map1.txt")" != "$saved_before" ] && break
    sleep 0.1
done
[ "$(cat "$work/map1.txt")" != "$saved_before" ] || fail "Ctrl+S did not save the map"

# Corner (R, C) is sand when it touches a painted cell: R in 2..3, C in 2..5.
expected=$(awk 'BEGIN {
    for (r = 0; r < 6; ++r) {
        line = "";
        for (c = 0; c < 10; ++c) {
            tl = (r >= 2 && r <= 3 && c >= 2 && c <= 5);
            tr = (r >= 2 && r <= 3 && c + 1 >= 2 && c + 1 <= 5);
            bl = (r + 1 >= 2 && r + 1 <= 3 && c >= 2 && c <= 5);
            br = (r + 1 >= 2 && r + 1 <= 3 && c + 1 >= 2 && c + 1 <= 5);
            line = line " " ((bl + 2 * br) * 16 + tl + 2 * tr);
        }
        print line;
    }
}')
got=$(sed -n '4,9p' "$work/map1.txt" | tr -d '\r' | awk '{ line = ""; for (i = 1; i <= NF; ++i) line = line " " $i; print line }')
[ "$got" = "$expected" ] || fail "the saved cells are not the rule's: got
$got
expected
$expected"
(cd "$work" && "$binary" terrain check >/dev/null 2>&1) || fail "terrain check finds disagreeing cells"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
