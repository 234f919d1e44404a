#!/usr/bin/env bash
# Start-up time, resident memory and idle processor time of the editor beside
# the smallest comparable Allegro program (bench/runtime/minimal_allegro.cpp),
# both built in Release and run in turn under one X server:
#   - launch to first menu frame on screen (median of the runs) and the ratio;
#   - VmRSS / VmHWM at the menu, and in the editor with the sample map;
#   - processor time over 10 s with no input, on the menu, the file chooser,
#     the editor (a tile-set chosen, so the palette frame blinks) and the info screen.
# Usage: bench/runtime_bench.sh [runs] [build dir]. Uses $DISPLAY when set,
# otherwise starts an Xvfb of its own.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

runs=${1:-5}
build=${2:-$repo_root/build-release}
idle_seconds=10

cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
nice -n 10 cmake --build "$build" -j2 --target tarvilo make_tilesets minimal_allegro frame_probe >/dev/null

work=$(mktemp -d /tmp/tarvilo-runtime-XXXXXX)
pid=
xvfb_pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb "$work/display"

cp "$repo_root/assets/txt88.txt" "$work/txt88.txt"
cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf "$work/arialbd.ttf"
(cd "$work" && "$build/make_tilesets" >/dev/null)
cd "$work"

# launch TITLE COMMAND...: starts it, waits for " M E N U " in (20, 166, 166);
# sets pid and seconds.
launch() {
    local title=$1; shift
    local out
    out=$("$build/bench/frame_probe" "$title" 20,166,166 300,120,200,45 30 -- "$@")
    pid=${out% *}
    seconds=${out#* }
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

kib() { awk -v f="$1" '$1 == f":" { print $2 }' "/proc/$pid/status"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Percent of one core used by pid over idle_seconds (user + system time).
idle_cpu() {
    local ticks=$(getconf CLK_TCK) before after
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$idle_seconds"
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$idle_seconds" 'BEGIN { printf "%.1f", 100 * (a - b) / t / s }'
}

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

# One editor run through the four screens, resting between the gestures.
xdotool mousemove 60 560
launch "Tarvilo" "$build/tarvilo"
sleep 1
cpu_menu=$(idle_cpu)
click_then_rest 575 175 60 560      # the file chooser's button; rest outside the list
cpu_chooser=$(idle_cpu)
click_then_rest 400 290 60 560      # the first listed image
click_then_rest 400 470 400 200     # leave the menu; rest over the map view
cpu_editor=$(idle_cpu)
editor_rss=$(kib VmRSS)
editor_hwm=$(kib VmHWM)
click_then_rest 739 558 100 300     # the info button
cpu_info=$(idle_cpu)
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
printf 'resident in the editor (15 x 10 map): %d kB (VmHWM %d kB), limit %d kB %s\n' \
    "$editor_rss" "$editor_hwm" "$limit_rss" "$(verdict "$editor_rss" "$limit_rss")"
for screen in menu chooser editor info; do
    v=cpu_$screen
    printf 'idle processor time, %-7s %5s %% of a core over %d s (limit 5) %s\n' "$screen:" "${!v}" "$idle_seconds" "$(verdict "${!v}" 5)"
done
