#!/usr/bin/env bash
# The map files' figures against their floors, in one run: each figure and its
# floor are timed in turn (alternating, RUNS times each) on the full grid (99
# pages of 200 x 1000 cells, three layers, 238 MB), and their medians set
# against each other.
#   load (the editor's, in process) and `tarvilo check` against `cat` of the three files
#   the editor's Save (synced) against writing and syncing the same bytes (dd conv=fsync)
#   a save without sync (as the autosave and the recovery set write) against writing the same bytes (cat)
#   `tarvilo render` of one page at 1/4 against the peer's tmxrasterizer of the same page: time and memory
#   `tarvilo diff` of two full sets: its memory against a load's
# On a shared machine the load average is printed before and after; run it
# under `taskset -c 0,1` for the two-core figures.
#   bench/ratios.sh [BUILD_DIR] [RUNS]   (default: build, 5; needs about 1.5 GB of disk)
set -euo pipefail
source "$(dirname "$0")/full_grid_bench_lib.sh"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}

now() { date +%s.%N; }
# seconds of a command, wall clock
timed() {
    local start end
    start=$(now)
    "$@" >/dev/null 2>&1
    end=$(now)
    echo "$end - $start" | bc -l
}
# peak memory of a command in MiB
# (diff ends with status 1 when the sets differ)
peak() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
med() { printf '%s\n' "$@" | median; }

echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

set_dir=$work/set
mkdir -p "$set_dir" "$work/floor" "$work/new"
"$tool" save "$set_dir" >/dev/null
cat "$set_dir"/map*.txt >/dev/null  # in the page cache, as for every run after

cats=() loads=() checks=()
for ((i = 0; i < runs; ++i)); do
    cats+=("$(timed cat "$set_dir/map1.txt" "$set_dir/map2.txt" "$set_dir/map3.txt")")
    loads+=("$("$tool" load "$set_dir")")
    checks+=("$(cd "$set_dir" && timed "$tarvilo" check)")
done

writes=() saves=() fsyncs=() synced_saves=()
write_floor() {
    rm -f "$work"/floor/*
    sync
    local start end
    start=$(now)
    for layer in 1 2 3; do cat "$set_dir/map$layer.txt" >"$work/floor/map$layer.txt"; done
    end=$(now)
    echo "$end - $start" | bc -l
}
fsync_floor() {
    rm -f "$work"/floor/*
    sync
    local start end
    start=$(now)
    for layer in 1 2 3; do dd if="$set_dir/map$layer.txt" of="$work/floor/map$layer.txt" bs=1M conv=fsync status=none; done
    end=$(now)
    echo "$end - $start" | bc -l
}
for ((i = 0; i < runs; ++i)); do
    writes+=("$(write_floor)")
    saves+=("$("$tool" resave "$set_dir")")
    fsyncs+=("$(fsync_floor)")
    synced_saves+=("$("$tool" resave "$set_dir" sync)")
done
rm -f "$work"/floor/*

# one page, drawn by us from the set and by the peer from its TMX export
page=50
(cd "$set_dir" && "$tarvilo" export tmx --page $page -o "$work/page.tmx")
cp "$set_dir/tiles1024.png" "$work/"
renders=() peers=()
for ((i = 0; i < runs; ++i)); do
    renders+=("$(cd "$set_dir" && timed "$tarvilo" render --page $page --scale 0.25 -o "$work/ours.png")")
    if command -v tmxrasterizer >/dev/null; then
        peers+=("$(timed tmxrasterizer -s 0.25 "$work/page.tmx" "$work/peer.png")")
    fi
done
render_memory=$(cd "$set_dir" && peak "$tarvilo" render --page $page --scale 0.25 -o "$work/ours.png")
peer_memory=n/a
command -v tmxrasterizer >/dev/null && peer_memory=$(peak tmxrasterizer -s 0.25 "$work/page.tmx" "$work/peer.png")

cp "$set_dir"/map*.txt "$set_dir/tiles1024.png" "$work/new/"
"$tool" paint "$work/new" >/dev/null
load_memory=$(peak "$tool" load "$set_dir")
diff_memory=$(peak "$tarvilo" diff "$set_dir" "$work/new")

cat_s=$(med "${cats[@]}") load_s=$(med "${loads[@]}") check_s=$(med "${checks[@]}")
write_s=$(med "${writes[@]}") save_s=$(med "${saves[@]}")
fsync_s=$(med "${fsyncs[@]}") synced_s=$(med "${synced_saves[@]}")
render_s=$(med "${renders[@]}")
echo "full grid: 99 pages of 200 x 1000 cells, three layers ($(du -cb "$set_dir"/map*.txt | tail -1 | cut -f1) bytes); medians of $runs alternating runs"
printf '  %-44s %8s   %-34s %8s   %s\n' figure value floor value ratio
row() { printf '  %-44s %8s   %-34s %8s   %s x (goal <= %s)\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")" "$5"; }
row "load, the editor's (in process), s" "$(printf '%.3f' "$load_s")" "cat of the three files, s" "$(printf '%.3f' "$cat_s")" 4
row "tarvilo check, s" "$(printf '%.3f' "$check_s")" "cat of the three files, s" "$(printf '%.3f' "$cat_s")" 4
row "save without sync (in process), s" "$(printf '%.3f' "$save_s")" "cat into three new files, s" "$(printf '%.3f' "$write_s")" 1.3
row "the editor's Save, synced (in process), s" "$(printf '%.3f' "$synced_s")" "dd conv=fsync of the three, s" "$(printf '%.3f' "$fsync_s")" 1
if [ ${#peers[@]} -gt 0 ]; then
    peer_s=$(med "${peers[@]}")
    row "tarvilo render --page $page --scale 0.25, s" "$(printf '%.3f' "$render_s")" "tmxrasterizer -s 0.25, s" "$(printf '%.3f' "$peer_s")" 0.25
    row "tarvilo render, peak MiB" "$render_memory" "tmxrasterizer, peak MiB" "$peer_memory" 1
else
    echo "  tarvilo render --page $page --scale 0.25: $(printf '%.3f' "$render_s") s, $render_memory MiB (no tmxrasterizer here)"
fi
row "tarvilo diff of two full sets, peak MiB" "$diff_memory" "a load (full_set_tool load), MiB" "$load_memory" 2
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
