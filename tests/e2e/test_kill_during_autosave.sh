#!/usr/bin/env bash
# kill -9 of the editor and its autosave at several moments of an autosave of
# the full grid (99 pages of 200 x 1000 cells in three layers): the recovery
# set is afterwards the previous autosave or the new one, whole. At the next
# start the menu offers it and R and a Save bring it back byte for byte.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
"$tools/full_map_set" write "$work" || fail "cannot write the full grid"
export TARVILO_AUTOSAVE_SECONDS=1

# The editor leads a process group of its own, so that a kill takes its
# autosave along, as a power cut would.
start_editor() {
    (cd "$work" && exec setsid "$binary" >>"$work/stdout" 2>>"$work/stderr") &
    pid=$!
}
# The X server drops a killed client's window a moment after the kill; until
# then the next start's wait_for_window could take the dead editor's window
# for its own, so the kill waits until no editor window is left.
kill_editor() {
    kill -9 -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    wait_until 30 no_editor_window || fail "the killed editor's window stays"
}
no_editor_window() { [ -z "$(xdotool search --name "Tarvilo" 2>/dev/null || true)" ]; }

# child_of PID: the editor's autosave process, if one is running.
child_of() { pgrep -P "$1" 2>/dev/null | head -n1 || true; }

# seconds_since START: seconds from START (date +%s.%N) to now.
seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.3f", now - start }'; }

# wait_until SECONDS COMMAND...: repeats the command until it succeeds.
wait_until() {
    local deadline=$(( SECONDS + $1 )); shift
    until "$@"; do
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.02
    done
}
autosave_running() { [ -n "$(child_of "$pid")" ]; }
autosave_idle() { [ -z "$(child_of "$pid")" ]; }

# paint X Y: paints the map cell under (X, Y) with the placeholder tile and
# waits until it shows (the loaded cells hold tiles the one-tile set lacks,
# and show none).
paint() { click_until_pixel 30 "$window" "$1" "$2" "$1" "$2" "58,88,88" || fail "painting at ($1, $2) shows no tile"; }

# A run up to the end of the first autosave: the editor loads the full grid
# (Load, command button 3) and paints a cell, and the autosave writes the set
# (the previous one of the kills below). Sets set_dir.
run_to_first_autosave() {
    start_editor
    window=$(wait_for_window)
    wait_for_menu
    open_editor_from_menu
    xdotool mousemove --window "$window" 636 558 mousedown 1
    sleep 0.15
    xdotool mouseup 1
    paint 310 310  # tried again and again until the load is done
    wait_until 120 autosave_running || fail "no autosave started"
    wait_until 300 autosave_idle || fail "the first autosave did not end"
    set_dir=$(dirname "$(ls "$work"/.tarvilo-recovery/*/map1.txt)")
}

# Then another cell, and the second autosave under way. Sets started.
run_to_second_autosave() {
    run_to_first_autosave
    paint 350 310
    wait_until 120 autosave_running || fail "the second autosave did not start"
    started=$(date +%s.%N)
}

# The reference run: both autosaves whole.
rm -rf "$work/.tarvilo-recovery"
run_to_second_autosave
wait_until 300 autosave_idle || fail "the second autosave did not end"
whole=$(seconds_since "$started")
new=$("$tools/full_map_set" settle "$set_dir")
kill_editor
echo "an autosave of the full grid took $whole s"

# The previous set: the first autosave alone.
rm -rf "$work/.tarvilo-recovery"
run_to_first_autosave
previous=$("$tools/full_map_set" settle "$set_dir")
kill_editor
[ "$previous" != "$new" ] || fail "the two autosaves wrote the same set"

seen_previous=0
seen_new=0
for tenth in 1 4 7 9; do
    rm -rf "$work/.tarvilo-recovery"
    run_to_second_autosave
    sleep "$(awk -v whole="$whole" -v tenth="$tenth" -v gone="$(seconds_since "$started")" \
        'BEGIN { t = whole * tenth / 10 - gone; printf "%.3f", (t > 0 ? t : 0) }')"
    kill_editor
    kept=$("$tools/full_map_set" settle "$set_dir") || fail "the set killed at $tenth tenths cannot be settled"
    case $kept in
        "$previous") seen_previous=$(( seen_previous + 1 )) ;;
        "$new") seen_new=$(( seen_new + 1 )) ;;
        *) fail "killed at $tenth tenths of the autosave, the set is neither the previous nor the new one: $kept" ;;
    esac
done
echo "after the kills: $seen_previous times the previous set, $seen_new times the new one"

# The next start offers the set left by the last kill; R and a Save bring it back.
kept_files=$kept
unset TARVILO_AUTOSAVE_SECONDS
start_editor
window=$(wait_for_window)
wait_for_menu
hold_key r
click_until_pixel 120 "$window" 400 470 5 595 "80,120,120" || fail "the editor did not open"
for _ in $(seq 20); do
    before=$(stat -c %Y "$work/map1.txt")
    xdotool mousemove --window "$window" 738 534 mousedown 1
    sleep 0.15
    xdotool mouseup 1
    wait_until 120 test ! -d "$set_dir" && break
done
[ ! -d "$set_dir" ] || fail "the Save did not remove the restored set (map1.txt from $before)"
repeat_key_until_exit 60 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
saved=$("$tools/full_map_set" settle "$work")
[ "$saved" = "$kept_files" ] || fail "the saved map set differs from the kept one: $saved, kept $kept_files"
echo "ok"
