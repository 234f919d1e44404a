#!/usr/bin/env bash
# tarvilo edit -C DIR starts the editor on the map set of DIR, past the menu:
# the editor's panel shows and the map's tile is drawn. With unsaved work of an
# earlier run kept there, it starts on the menu instead, which offers it. The
# folder, which lacks the text table and the font, is prepared as init prepares it.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
maps=$work/maps
mkdir -p "$maps"
# One page of 5 x 4 cells of 20 px, no tile-set image (the placeholder tile),
# tile 0 in the top left cell of layer 1.
{
    printf '???\r\n20 20 5 4 1\r\n1\r\n'
    printf '  0  -1  -1  -1  -1 \r\n'
    for _ in 1 2 3; do printf ' -1  -1  -1  -1  -1 \r\n'; done
} >"$maps/map1.txt"

(cd "$work" && exec "$binary" edit -C maps >>"$work/stdout" 2>>"$work/stderr") &
pid=$!
wait_for_window >/dev/null
for _ in $(seq 300); do
    [ "$(pixel_at 5 595)" = "80,120,120" ] && break
    sleep 0.1
done
[ "$(pixel_at 5 595)" = "80,120,120" ] || fail "the editor's panel is not showing: $(pixel_at 5 595)"
[ "$(pixel_at 10 10)" = "58,88,88" ] || fail "the map's tile 0 is not drawn at the top left: $(pixel_at 10 10)"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
cmp -s "$maps/txt88.txt" "$assets/txt88.txt" || fail "the text table was not copied in"
[ -s "$maps/arialbd.ttf" ] || fail "the font was not copied in"

# Kept work of an earlier run: the menu, with its offer.
mkdir -p "$maps/.tarvilo-recovery/20200101-000000-1"
cp "$maps/map1.txt" "$maps/.tarvilo-recovery/20200101-000000-1/"
(cd "$work" && exec "$binary" edit -C maps >>"$work/stdout" 2>>"$work/stderr") &
pid=$!
wait_for_window >/dev/null
wait_for_menu
grep -q 'unsaved work of an earlier run is kept here' "$work/stderr" || fail "no word of the kept work: $(cat "$work/stderr")"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
