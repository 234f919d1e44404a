#!/usr/bin/env bash
# Start-up time, resident memory and idle processor time of the editor beside
# the smallest comparable Allegro program (bench/runtime/minimal_allegro.cpp),
# both built in Release and run in turn under one X server:
#   - launch to first menu frame on screen (median of the runs) and the ratio;
#     both programs title their window before it is made, so the probe, which
#     finds the window by its title, times the first frame;
#   - VmRSS / VmHWM at the menu, and in the editor with the sample map;
#   - processor time over 10 s with no input in every state of the editor with
#     a real map loaded: a 99-page map of 60 x 40 cells on three layers with a
#     chosen tile-set (so the palette's selection frame blinks), opened by
#     `tarvilo edit` (editor with the pointer over the map, the palette and a
#     button; info screen; menu; file chooser; editor again) and by the menu's
#     chooser and the Load button (editor over the map and the palette).
# Usage: bench/runtime_bench.sh [runs] [build dir]. Uses $DISPLAY when set,
# otherwise starts an Xvfb of its own.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

runs=${1:-5}
build=${2:-$repo_root/build-release}
idle_seconds=10

cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
nice -n 10 cmake --build "$build" -j2 --target tarvilo make_tilesets minimal_allegro frame_probe >/dev/null

source "$repo_root/bench/resting_editor_lib.sh"
start_bench_folder runtime

# launch TITLE COMMAND...: starts it, waits for " M E N U " in (20, 166, 166);
# sets pid and seconds.
launch() {
    local title=$1; shift
    local out
    out=$("$build/bench/frame_probe" "$title" 20,166,166 300,120,200,45 30 -- "$@")
    pid=${out% *}
    seconds=${out#* }
}

# Ends the program and waits until it is gone, window and all (an editor
# started by frame_probe is no child of this shell).
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    pid=
}

kib() { awk -v f="$1" '$1 == f":" { print $2 }' "/proc/$pid/status"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A left click held long enough for the program's polls; then the pointer rests at (x2, y2).
click_then_rest() {
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.2
    xdotool mousemove "$3" "$4"
    sleep 1.5
}

: >"$work/ref_times"; : >"$work/ed_times"; : >"$work/ref_rss"; : >"$work/ed_rss"; : >"$work/ref_hwm"; : >"$work/ed_hwm"
for n in $(seq "$runs"); do
    for who in ref ed; do
        xdotool mousemove 60 560
        if [ "$who" = ref ]; then
            launch "Allegro reference" "$build/bench/minimal_allegro"
        else
            launch "Tarvilo" "$build/tarvilo"
        fi
        echo "$seconds" >>"$work/${who}_times"
        sleep 1
        kib VmRSS >>"$work/${who}_rss"
        kib VmHWM >>"$work/${who}_hwm"
        stop
    done
done
ref_time=$(median <"$work/ref_times")
ed_time=$(median <"$work/ed_times")
ref_rss=$(median <"$work/ref_rss")
ed_rss=$(median <"$work/ed_rss")
ed_hwm=$(median <"$work/ed_hwm")

# The map set the idle figures are taken on.
write_idle_map_set "$work/maps" "$work"

# idle_in NAME KEY: the idle figure of the state the editor rests in, as cpu_KEY.
idle_in() { printf -v "cpu_$2" '%s' "$(idle_cpu)"; }

# The editor opened by `tarvilo edit` on the map set, through its states.
xdotool mousemove 400 200
pid=$("$build/bench/frame_probe" "Tarvilo" 80,120,120 0,590,20,10 60 -- "$build/tarvilo" edit -C "$work/maps")
pid=${pid% *}
sleep 2
idle_in "edit: editor, pointer over the map" edit_map
editor_rss=$(kib VmRSS)
editor_hwm=$(kib VmHWM)
xdotool mousemove 200 520; sleep 1.5
idle_in "edit: editor, pointer over the palette" edit_palette
xdotool mousemove 738 534; sleep 1.5
idle_in "edit: editor, pointer over Save" edit_button
click_then_rest 739 558 100 300     # the info button
idle_in "edit: info screen" edit_info
click_then_rest 700 539 400 200     # its close button: back to the editor
click_then_rest 636 534 60 560      # Menu
idle_in "edit: menu" edit_menu
click_then_rest 575 175 60 560      # the file chooser's button; rest outside the list
idle_in "edit: file chooser" edit_chooser
click_then_rest 60 560 60 560       # beside the list: back on the menu, nothing chosen
click_then_rest 400 470 400 200     # leave the menu; rest over the map view
idle_in "edit: editor after the menu" edit_again
stop

# The editor started on its menu in the map folder: the tile-set chosen in the
# chooser, the menu left, the map set loaded with the Load button.
cd "$work/maps"
xdotool mousemove 60 560
launch "Tarvilo" "$build/tarvilo"
cd "$work"
sleep 1
click_then_rest 575 175 60 560      # the file chooser's button
click_then_rest 400 308 60 560      # tiles32.bmp, the one image listed
click_then_rest 400 470 400 200     # leave the menu
click_then_rest 636 558 400 200     # Load
sleep 1
idle_in "Load: editor, pointer over the map" load_map
xdotool mousemove 200 520; sleep 1.5
idle_in "Load: editor, pointer over the palette" load_palette
stop

limit_time=$(awk -v r="$ref_time" 'BEGIN { printf "%.4f", 1.5 * r }')
limit_rss=$((ref_rss + 16384))
verdict() { if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then echo ok; else echo OVER; fi; }

echo "runs: $runs, display $DISPLAY, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'start-up to first menu frame, median: reference %.3f s, tarvilo %.3f s, ratio %.2f (limit 1.5) %s\n' \
    "$ref_time" "$ed_time" "$(awk -v a="$ed_time" -v b="$ref_time" 'BEGIN { print a / b }')" "$(verdict "$ed_time" "$limit_time")"
echo "  reference runs: $(tr '\n' ' ' <"$work/ref_times")"
echo "  tarvilo runs:   $(tr '\n' ' ' <"$work/ed_times")"
printf 'resident at the menu, median: reference %d kB, tarvilo %d kB (VmHWM %d kB), limit %d kB %s\n' \
    "$ref_rss" "$ed_rss" "$ed_hwm" "$limit_rss" "$(verdict "$ed_rss" "$limit_rss")"
printf 'resident in the editor (99-page 60 x 40 map, after edit): %d kB (VmHWM %d kB)\n' "$editor_rss" "$editor_hwm"
for key in edit_map edit_palette edit_button edit_info edit_menu edit_chooser edit_again load_map load_palette; do
    v=cpu_$key
    case $key in
        edit_map) name="edit: editor, pointer over the map" ;;
        edit_palette) name="edit: editor, pointer over the palette" ;;
        edit_button) name="edit: editor, pointer over Save" ;;
        edit_info) name="edit: info screen" ;;
        edit_menu) name="edit: menu" ;;
        edit_chooser) name="edit: file chooser" ;;
        edit_again) name="edit: editor after the menu" ;;
        load_map) name="Load: editor, pointer over the map" ;;
        load_palette) name="Load: editor, pointer over the palette" ;;
    esac
    printf 'idle processor time, %-40s %5s %% of a core over %d s (limit 2) %s\n' "$name:" "${!v}" "$idle_seconds" \
        "$(verdict "${!v}" 2)"
done
