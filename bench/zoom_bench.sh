#!/usr/bin/env bash
# Idle processor time and step response of the editor at its zoom steps, the
# Release build run whole under one X server, every step reached through the
# real keys (Ctrl with -, = and 0, and Ctrl+9, held 100 ms by step_probe):
#   - processor time over 10 s with no input at 1:1, 1/2, 1/8 and 3x, the
#     pointer over the map, over the palette and over Save, on the map set of
#     runtime_bench.sh (99 pages of 60 x 40 cells of 32 pixels on three layers,
#     tiles32.bmp chosen, opened by `tarvilo edit`); each step is checked on
#     screen: every press changes the step label at (8, 4) of the map view, and
#     at 1/8 the 240 x 160 pixels of map end in black, at 1/2 the map (960 x
#     640 pixels) fills the view;
#   - the time from a zoom key going down to the first frame on screen that
#     shows the new step (the label changes with it, in the same flip), on the
#     largest map: three full layers of 200 x 1000 cells of 20-pixel tiles
#     (tiles20.png, one page): 1:1 -> 1/8 by Ctrl+9, 1/4 -> 1/8 by Ctrl+- and
#     1/8 -> 1:1 by Ctrl+0; and on the 60 x 40 map, where the render costs
#     little, 1:1 -> 1/2 by Ctrl+- and back by Ctrl+0. The median and the
#     largest of the runs, beside a 60 Hz display's frame (16.7 ms) and the
#     render alone (render_map_view_bench's BM_render_zoomed_largest_map/0).
#     The time is the wait for the next poll (a resting editor reads the
#     devices once a 60 Hz frame), the render, the frame's drawing and its flip.
# Usage: bench/zoom_bench.sh [runs] [build dir]. Uses $DISPLAY when set,
# otherwise starts an Xvfb of its own.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

runs=${1:-5}
build=${2:-$repo_root/build-release}
idle_seconds=10

cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVILO_BENCH=ON >/dev/null
nice -n 10 cmake --build "$build" -j2 --target tarvilo make_tilesets frame_probe step_probe render_map_view_bench \
    >/dev/null

source "$repo_root/bench/resting_editor_lib.sh"
start_bench_folder zoom

title="Tarvilo"
label_box=8,4,40,18  # where the step label is drawn, and nothing else while the view rests

fail() { echo "zoom_bench: $*" >&2; exit 1; }

# Ends the editor and waits until it is gone, window and all.
stop() {
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    pid=
}

pixel_at() {
    import -silent -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# press KEY...: the chord pressed with the pointer away from the label; prints
# the seconds from the press to the first frame whose label differs, and fails
# when none does.
press() {
    "$build/bench/step_probe" "$title" "$label_box" 10 "$@" || fail "no step shown after $*"
}

# The map set the idle figures are taken on.
write_idle_map_set "$work/maps" "$work"

# The largest map: one page of 200 rows x 1000 columns of 20-pixel tiles of
# tiles20.png (128 tiles), every cell of every layer holding a tile.
write_full_layer() {  # LAYER FILE
    awk -v L="$1" -v R=200 -v C=1000 -v T=128 '
        BEGIN {
            if (L == 1) printf "tiles20.png\r\n20 20 %d %d 1\r\n", C, R
            printf "1\r\n"
            for (r = 0; r < R; ++r) {
                line = ""
                for (c = 0; c < C; ++c) line = line sprintf("%3d ", (r * 7 + c * 3 + L * 29) % T)
                printf "%s\r\n", line
            }
        }' >"$2"
}
mkdir "$work/largest"
cp "$work/txt88.txt" "$work/arialbd.ttf" "$work/tiles20.png" "$work/largest/"
for layer in 1 2 3; do write_full_layer "$layer" "$work/largest/map$layer.txt"; done

# open_editor DIR: `tarvilo edit` on the map set in DIR, once its panel shows.
open_editor() {
    xdotool mousemove 400 200
    pid=$("$build/bench/frame_probe" "$title" 80,120,120 0,590,20,10 60 -- "$build/tarvilo" edit -C "$1")
    pid=${pid% *}
    sleep 2
}

# idle_at STEP: the idle figures with the pointer over the map, the palette and
# Save, as cpu_STEP_map, cpu_STEP_palette and cpu_STEP_Save.
idle_at() {
    xdotool mousemove 400 200; sleep 1.5
    printf -v "cpu_$1_map" '%s' "$(idle_cpu)"
    xdotool mousemove 200 520; sleep 1.5
    printf -v "cpu_$1_palette" '%s' "$(idle_cpu)"
    xdotool mousemove 738 534; sleep 1.5
    printf -v "cpu_$1_Save" '%s' "$(idle_cpu)"
    xdotool mousemove 400 200
}

# ---- idle at every step ----
open_editor "$work/maps"
[ -z "$(pixel_at 20 10 | grep -x '222,222,22')" ] || fail "a step label shows at 1:1"
idle_at 1to1
press Control_L minus >/dev/null  # 1/2
sleep 0.5
[ "$(pixel_at 700 400)" != 0,0,0 ] || fail "at 1/2 the map does not fill the view"
idle_at half
press Control_L minus >/dev/null  # 1/4
press Control_L minus >/dev/null  # 1/8
sleep 0.5
[ "$(pixel_at 300 100)" = 0,0,0 ] && [ "$(pixel_at 200 100)" != 0,0,0 ] ||
    fail "at 1/8 the map does not end at 240 pixels: $(pixel_at 200 100) at 200, $(pixel_at 300 100) at 300"
idle_at eighth
press Control_L 0 >/dev/null      # 1:1
press Control_L equal >/dev/null  # 2x
press Control_L equal >/dev/null  # 3x
idle_at triple
# the same keys where the render costs little: 1:1 -> 1/2 and back on this map
press Control_L 0 >/dev/null
xdotool mousemove 700 300
: >"$work/small_minus"; : >"$work/small_back"
for _ in $(seq "$runs"); do
    sleep 0.5
    press Control_L minus >>"$work/small_minus"
    sleep 0.5
    press Control_L 0 >>"$work/small_back"
done
stop

# ---- step response on the largest map ----
open_editor "$work/largest"
xdotool mousemove 700 300
: >"$work/fit"; : >"$work/minus"; : >"$work/back"
for _ in $(seq "$runs"); do
    sleep 0.5
    press Control_L 9 >>"$work/fit"       # 1:1 -> 1/8
    sleep 0.5
    press Control_L equal >/dev/null      # 1/4
    sleep 0.5
    press Control_L minus >>"$work/minus" # 1/4 -> 1/8
    sleep 0.5
    press Control_L 0 >>"$work/back"      # 1/8 -> 1:1
done
stop
render_ms=$("$build/bench/render_map_view_bench" --benchmark_filter='BM_render_zoomed_largest_map/0$' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ { print $3 }')

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n1; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", 1000 * s }'; }
verdict() { if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then echo ok; else echo OVER; fi; }

echo "runs: $runs, display $DISPLAY, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for step in 1to1 half eighth triple; do
    case $step in
        1to1) name="1:1" ;; half) name="1/2" ;; eighth) name="1/8" ;; triple) name="3x" ;;
    esac
    for where in map palette Save; do
        v=cpu_${step}_$where
        r=cpu_1to1_$where
        printf 'idle processor time at %-3s pointer over the %-7s %5s %% of a core over %d s (limit 2) %s; vs 1:1 %s\n' \
            "$name," "$where:" "${!v}" "$idle_seconds" "$(verdict "${!v}" 2)" \
            "$(awk -v a="${!v}" -v b="${!r}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "(1:1 at 0)" }')"
    done
done
printf 'render alone, 1/8 of the largest map (BM_render_zoomed_largest_map/0, median of 5): %s ms\n' "$render_ms"
for what in small_minus small_back fit minus back; do
    case $what in
        small_minus) name="60 x 40 map, 1:1 -> 1/2 (Ctrl+-)" ;; small_back) name="60 x 40 map, 1/2 -> 1:1 (Ctrl+0)" ;;
        fit) name="largest map, 1:1 -> 1/8 (Ctrl+9)" ;; minus) name="largest map, 1/4 -> 1/8 (Ctrl+-)" ;;
        back) name="largest map, 1/8 -> 1:1 (Ctrl+0)" ;;
    esac
    med=$(median <"$work/$what")
    printf 'key down to the new step on screen, %-34s median %6s ms, largest %6s ms, vs a 60 Hz frame %.2f' \
        "$name:" "$(ms "$med")" "$(ms "$(largest <"$work/$what")")" "$(awk -v s="$med" 'BEGIN { print s / (1 / 60) }')"
    case $what in
        fit | minus) awk -v s="$med" -v r="$render_ms" 'BEGIN { printf ", vs the render alone %.2f", 1000 * s / r }' ;;
    esac
    printf '\n  runs (s): %s\n' "$(tr '\n' ' ' <"$work/$what")"
done
