# Shared by the whole-process benchmarks of the resting editor (runtime_bench.sh,
# zoom_bench.sh): the map set their idle figures are taken on.
# shellcheck shell=bash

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
