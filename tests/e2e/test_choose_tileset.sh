#!/usr/bin/env bash
# Through the real devices and the real directory listing: open the file
# chooser from the menu, pick the one image of the working directory, see its
# size on the menu, and leave for the editor.
source "$(dirname "$0")/e2e_lib.sh"

# A 120 x 60 24-bit BMP in two colours.
python3 - "$work/tiles.bmp" <<'PY'
import struct, sys
w, h = 120, 60
row = b"".join(bytes((40, 40, 200)) if x < 60 else bytes((40, 200, 40)) for x in range(w))
pixels = row * h
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu

click 575 175                                   # the chooser button
wait_for_pixel 400 262 "8,88,88" 10             # a list of one name: 400 x 78 at y 261
[ "$(pixel_at 5 5)" = "0,4,4" ] || fail "the menu is not dimmed: $(pixel_at 5 5)"

click 400 308                                   # the only name
xdotool mousemove --window "$window" 300 300
wait_for_pixel 5 5 "0,0,0" 10                   # the menu again
sleep 0.3
size_pixels=$(import -silent -window root -crop 200x20+360+400 -depth 8 txt:- 2>/dev/null | grep -c '(20,166,166)' || true)
[ "$size_pixels" -gt 0 ] || fail "the menu shows no image size"

click 400 470                                   # leave for the editor
xdotool mousemove --window "$window" 300 300
wait_for_pixel 5 595 "80,120,120" 10
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
