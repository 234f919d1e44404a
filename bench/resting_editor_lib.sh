# Shared by the whole-process benchmarks of the resting editor (runtime_bench.sh,
# zoom_bench.sh): their scratch folder and X server, and the map set their idle
# figures are taken on. Needs scripts/common.sh sourced, and $build.
# shellcheck shell=bash

# start_bench_folder NAME: a scratch folder (work) made the working folder,
# holding the text table, the font and the sample tile-sets, removed at the
# end with the editor (pid) and the X server started when there is no
# $DISPLAY (xvfb_pid).
start_bench_folder() {
    work=$(mktemp -d "/tmp/tarvilo-$1-XXXXXX")
    pid=
    xvfb_pid=
    trap bench_cleanup EXIT
    [ -n "${DISPLAY:-}" ] || start_xvfb "$work/display"
    cp "$repo_root/assets/txt88.txt" "$work/txt88.txt"
    cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf "$work/arialbd.ttf"
    (cd "$work" && "$build/make_tilesets" >/dev/null)
    cd "$work"
}
bench_cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}

# write_idle_map_set FOLDER SOURCE: 99 pages of 60 x 40 cells of 32 pixels in
# FOLDER, every layer holding tiles of the sample tiles32.bmp (magenta pixels
# made transparent), written as the editor writes it, with the text table, the
# font and the tile-set copied from SOURCE beside them.
write_idle_map_set() {
    local folder=$1 source=$2 layer
    mkdir "$folder"
    cp "$source/txt88.txt" "$source/arialbd.ttf" "$source/tiles32.bmp" "$folder/"
    for layer in 1 2 3; do
        awk -v L="$layer" -v P=99 -v R=40 -v C=60 -v T=32 '
            function cell(p, r, c,   v) {
                v = (p * 7 + r * 3 + c * 5 + L * 11) % (T + 1) - 1
                if (L == 3 && (r + c) % 3 != 0) v = -1
                if (L == 2 && (r * c) % 4 == 1) v = -1
                return v
            }
            BEGIN {
                if (L == 1) printf "tiles32.bmp\r\n32 32 %d %d %d\r\n", C, R, P
                for (p = 1; p <= P; ++p) {
                    printf "%d\r\n", p
                    for (r = 0; r < R; ++r) {
                        line = ""
                        for (c = 0; c < C; ++c) line = line sprintf("%3d ", cell(p, r, c))
                        printf "%s\r\n", line
                    }
                }
            }' >"$folder/map$layer.txt"
    done
}

# Percent of one core used by the editor (pid) over idle_seconds (user + system time).
idle_cpu() {
    local ticks=$(getconf CLK_TCK) before after
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$idle_seconds"
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$idle_seconds" 'BEGIN { printf "%.1f", 100 * (a - b) / t / s }'
}
