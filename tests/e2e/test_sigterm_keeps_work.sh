#!/usr/bin/env bash
# SIGTERM after painting: the editor ends with status 0 and keeps the work in a
# recovery set; the next start offers it, R restores it, and a Save then writes
# exactly the kept files as the user's map set and removes the set.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
click_until_pixel 10 "$window" 90 90 70 70 "58,88,88" || fail "painting shows no tile: $(pixel_at 70 70)"
click_until_pixel 10 "$window" 170 130 150 140 "58,88,88" || fail "painting shows no tile: $(pixel_at 150 140)"
kill -TERM "$pid"
wait_for_exit 20 || fail "the editor did not end on SIGTERM"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after SIGTERM, expected 0"
set_dir=$(dirname "$(ls "$work"/.tarvilo-recovery/*/map1.txt)")
[ -d "$set_dir" ] || fail "no recovery set was written"
[ ! -e "$work/map1.txt" ] || fail "the user's map1.txt was written"
mkdir "$work/kept"
cp "$set_dir"/map*.txt "$work/kept/"

start_editor
window=$(wait_for_window)
wait_for_menu
# The offer's line under the menu's rows: text in the menu's label colour.
offered=
for _ in $(seq 50); do
    line=$(import -silent -window root -crop 500x20+150+512 -depth 8 txt:- 2>/dev/null | grep -c "#21856F" || true)
    [ "$line" -gt 20 ] && { offered=1; break; }
    sleep 0.1
done
[ -n "$offered" ] || fail "the menu does not offer the kept work"
hold_key r
# The restored map: the painted cells, in the editor.
open_editor_from_menu
[ "$(pixel_at 70 70)" = "58,88,88" ] || fail "the restored map lacks the first painted cell: $(pixel_at 70 70)"
[ "$(pixel_at 150 140)" = "58,88,88" ] || fail "the restored map lacks the second painted cell"
for _ in $(seq 50); do
    [ "$(xdotool getwindowname "$window")" = "$title *" ] && break
    sleep 0.1
done
[ "$(xdotool getwindowname "$window")" = "$title *" ] || fail "the restored work is not marked unsaved"
[ ! -e "$work/map1.txt" ] || fail "restoring wrote the user's map1.txt"

# Save (command button 2), then ESC.
for _ in $(seq 20); do
    xdotool mousemove --window "$window" 738 534 mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.5
    [ -e "$work/map1.txt" ] && break
done
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
for f in "$work"/kept/map*.txt; do
    cmp "$f" "$work/$(basename "$f")" || fail "the saved $(basename "$f") differs from the kept one"
done
for f in map1.txt map2.txt map3.txt; do
    [ -e "$work/kept/$f" ] || [ ! -e "$work/$f" ] || fail "the save wrote $f that the kept set did not have"
done
[ ! -d "$set_dir" ] || fail "the Save left the restored set in place"
echo "ok"
