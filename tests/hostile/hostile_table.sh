# shellcheck shell=bash
# The table of hostile inputs: files a folder can hold by accident or on
# purpose (a FIFO, a link to /dev/zero, a folder, a 2 GB sparse file) in every
# place the program reads a file, and the shapes that once hung it, crashed it
# or made it take gigabytes. Each row says how it is set up, what runs, and the
# status and message it must end with. Sourced by the test that runs every row
# under a time-out (tests/hostile/test_hostile_inputs.sh) and by the script that
# measures each row's time and memory (bench/hostile_bench.sh).
#
#   hostile_rows                 the rows' names, one a line
#   hostile_row ROW              sets row_args (the arguments of tarvilo), row_status,
#                                row_message (a part of stderr) and row_editor (1 when
#                                the row opens a window: it needs a display)
#   hostile_setup ROW DIR BINARY makes the row's files in DIR, an empty directory
#
# An editor row runs until it is sent SIGTERM after row_runs seconds, unless it ends first.

hostile_kinds=(fifo zero folder sparse)
hostile_places=(import-map import-tsx import-image import-collection check-image render-image export-image
                diff-side diff-set merge-side merge-list edit-image edit-list)

hostile_rows() {
    local place kind
    for place in "${hostile_places[@]}"; do
        for kind in "${hostile_kinds[@]}"; do echo "$place-$kind"; done
    done
    printf '%s\n' groups-tmx-100000 groups-tmj-20000 zlib-46341 zlib-65536 image-16384-import image-20000-import \
        image-16384-check image-16384-edit collection-100000 diff-sparse-header merge-sparse-header \
        startup-no-font
}

# make_hostile KIND PATH: the hostile entry of KIND at PATH, in place of whatever was there.
make_hostile() {
    rm -rf "$2"
    case $1 in
        fifo) mkfifo "$2" ;;
        zero) ln -s /dev/zero "$2" ;;
        folder) mkdir "$2" ;;
        sparse) truncate -s 2G "$2" ;;
    esac
}

# What a refused file of KIND says; `bound` is what a sparse one is told against.
refusal_of() {
    case $1 in
        sparse) echo "is larger than $2" ;;
        *) echo "is not a regular file" ;;
    esac
}

# Real PNGs of 16384 x 16384 and 20000 x 20000 black pixels (1 bit each,
# 32 and 48 KB): decoded they would take 1 and 1.5 GB.
hostile_fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/hostile" && pwd)

# A 3 x 2 map of 20 x 20 tiles over tiles20.png (320 x 160), its tileset
# embedded, or in ext.tsx with `external`, or a collection of two images.
write_tmx() {
    local tileset
    case ${1:-embedded} in
        embedded) tileset='<tileset firstgid="1" name="t" tilewidth="20" tileheight="20" tilecount="128" columns="16">
  <image source="tiles20.png" trans="ff00ff" width="320" height="160"/>
 </tileset>' ;;
        external) tileset='<tileset firstgid="1" source="ext.tsx"/>'
            cat >ext.tsx <<'TSX'
<?xml version="1.0" encoding="UTF-8"?>
<tileset name="t" tilewidth="20" tileheight="20" tilecount="128" columns="16">
 <image source="tiles20.png" width="320" height="160"/>
</tileset>
TSX
            ;;
        collection) tileset='<tileset firstgid="1" name="c" tilewidth="20" tileheight="20" tilecount="2" columns="0">
  <tile id="0"><image source="one.png" width="20" height="20"/></tile>
  <tile id="1"><image source="two.png"/></tile>
 </tileset>' ;;
    esac
    cat >in.tmx <<TMX
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="20" tileheight="20" infinite="0">
 $tileset
 <layer id="1" name="ground" width="3" height="2">
  <data encoding="csv">1,2,1,
2,1,2</data>
 </layer>
</map>
TMX
}

# A map set of one page over tiles20.png, made by importing in.tmx.
map_set_here() {
    write_tmx embedded
    "$1" import in.tmx >/dev/null 2>&1
    rm -f in.tmx
}

hostile_row() {
    local row=$1 kind=${1##*-} place=${1%-*}
    row_editor=0
    row_runs=2
    case $place in
        import-map)
            row_args=(import in.tmx); row_status=1; row_message="in.tmx: it $(refusal_of "$kind" "32 MB")" ;;
        import-tsx)
            row_args=(import in.tmx); row_status=1; row_message="ext.tsx: it $(refusal_of "$kind" "16 MB")" ;;
        import-image | import-collection | check-image | render-image | export-image | edit-image)
            row_status=1; row_message=$(refusal_of "$kind" "320 MB")
            case $place in
                import-*) row_args=(import in.tmx) ;;
                check-image) row_args=(check) ;;
                render-image) row_args=(render -o out.png) ;;
                export-image) row_args=(export tmx) ;;
                edit-image) row_args=(edit) ;;
            esac ;;
        diff-side | diff-set)
            row_args=(diff a b); row_status=2; row_message="is not a regular file"
            if [ "$place" = diff-side ]; then row_args=(diff lone/map1.txt map1.txt); fi
            # A folder named map1.txt is a map set's folder, which holds no map1.txt.
            if [ "$place-$kind" = diff-side-folder ]; then row_message="holds no map1.txt: not a map set"; fi
            if [ "$kind" = sparse ]; then row_message="line 2 is not a size line the editor can hold"; fi
            if [ "$place-$kind" = diff-set-sparse ]; then row_message="a/map2.txt is of another size"; fi ;;
        merge-side)
            row_args=(merge base/map1.txt ours/map1.txt theirs/map1.txt map1.txt); row_status=2
            row_message="is not a regular file"
            if [ "$kind" = sparse ]; then row_message="line 2 is not a size line the editor can hold"; fi ;;
        merge-list)
            row_args=(merge base/map1.txt map1.txt theirs/map1.txt map1.txt); row_status=2
            row_message=".tarvilo-conflicts $(refusal_of "$kind" "64 MB")" ;;
        edit-list)
            # The editor passes over a list it cannot read, says so, and runs until SIGTERM ends it.
            row_args=(edit); row_status=0; row_message=".tarvilo-conflicts $(refusal_of "$kind" "64 MB")"
            row_editor=1 ;;
        *)
            case $row in
                groups-tmx-100000 | groups-tmj-20000)
                    row_args=(import "in.${row:7:3}"); row_status=1; row_message="groups deep" ;;
                zlib-46341 | zlib-65536)
                    row_args=(import in.tmx); row_status=1; row_message="a map of ${row#zlib-} x ${row#zlib-} tiles" ;;
                image-16384-import | image-20000-import)
                    local side=${row#image-}; side=${side%-import}
                    row_args=(import in.tmx); row_status=1; row_message="is $side x $side pixels" ;;
                image-16384-check) row_args=(check); row_status=1; row_message="is 16384 x 16384 pixels" ;;
                image-16384-edit) row_args=(edit); row_status=1; row_message="is 16384 x 16384 pixels" ;;
                collection-100000)
                    row_args=(import in.tmx); row_status=1; row_message="the tile-set would hold 100000 tiles" ;;
                diff-sparse-header)
                    row_args=(diff lone/map1.txt map1.txt); row_status=2; row_message="it has 2147483648 bytes, more than 3 x 2 cells" ;;
                merge-sparse-header)
                    row_args=(merge base/map1.txt ours/map1.txt theirs/map1.txt map1.txt); row_status=2
                    row_message="it has 2147483648 bytes" ;;
                startup-no-font)
                    # Its stderr is no terminal, and it was not started from the desktop: no box waits.
                    row_args=(); row_status=1; row_message='cannot load the font "arialbd.ttf"'; row_editor=1 ;;
                *) echo "no row $row" >&2; return 1 ;;
            esac ;;
    esac
}

hostile_setup() {
    local row=$1 dir=$2 binary=$3 kind=${1##*-} place=${1%-*}
    (
        set -e
        cd "$dir"
        "$binary" init >/dev/null
        case $place in
            import-map) make_hostile "$kind" in.tmx ;;
            import-tsx) write_tmx external; make_hostile "$kind" ext.tsx ;;
            import-image) write_tmx embedded; make_hostile "$kind" tiles20.png ;;
            import-collection)
                write_tmx collection
                convert -size 20x20 xc:red one.png
                make_hostile "$kind" two.png ;;
            check-image | render-image | export-image | edit-image)
                map_set_here "$binary"; make_hostile "$kind" tiles20.png ;;
            diff-side) map_set_here "$binary"; mkdir lone; make_hostile "$kind" lone/map1.txt ;;
            diff-set)
                map_set_here "$binary"; mkdir a b; cp map1.txt a/; cp map1.txt b/; make_hostile "$kind" a/map2.txt ;;
            merge-side)
                map_set_here "$binary"; mkdir base ours theirs
                cp map1.txt base/; cp map1.txt ours/; make_hostile "$kind" theirs/map1.txt ;;
            merge-list)
                map_set_here "$binary"; mkdir base theirs; cp map1.txt base/; cp map1.txt theirs/
                make_hostile "$kind" .tarvilo-conflicts ;;
            edit-list) map_set_here "$binary"; make_hostile "$kind" .tarvilo-conflicts ;;
        esac
        case $row in
            groups-tmx-100000)
                {
                    echo '<map orientation="orthogonal" width="1" height="1" tilewidth="20" tileheight="20">'
                    printf '<group>%.0s' $(seq 100000)
                    echo '<layer name="deep"><data encoding="csv">0</data></layer>'
                    printf '</group>%.0s' $(seq 100000)
                    echo '</map>'
                } >in.tmx ;;
            groups-tmj-20000)
                {
                    printf '{"type":"map","orientation":"orthogonal","width":1,"height":1,"tilewidth":20,'
                    printf '"tileheight":20,"layers":'
                    printf '[{"type":"group","layers":%.0s' $(seq 20000)
                    printf '[{"type":"tilelayer","name":"deep","data":[0]}]'
                    printf '}]%.0s' $(seq 20000)
                    echo '}'
                } >in.tmj ;;
            zlib-46341 | zlib-65536)
                local n=${row#zlib-}
                cat >in.tmx <<TMX
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" width="$n" height="$n" tilewidth="20" tileheight="20" infinite="0">
 <tileset firstgid="1" name="t" tilewidth="20" tileheight="20" tilecount="128" columns="16">
  <image source="tiles20.png" width="320" height="160"/>
 </tileset>
 <layer id="1" name="huge" width="$n" height="$n">
  <data encoding="base64" compression="zlib">eJztwTEBAAAAwqD1T20JT6AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA4GcXrAAB</data>
 </layer>
</map>
TMX
                ;;
            image-16384-import | image-20000-import)
                local side=${row#image-}; side=${side%-import}
                cat >in.tmx <<TMX
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" width="1" height="1" tilewidth="20" tileheight="20" infinite="0">
 <tileset firstgid="1" name="big" tilewidth="20" tileheight="20">
  <image source="big.png" width="$side" height="$side"/>
 </tileset>
 <layer id="1" name="one" width="1" height="1"><data encoding="csv">1</data></layer>
</map>
TMX
                cp "$hostile_fixtures/black-$side.png" big.png ;;
            image-16384-check | image-16384-edit)
                map_set_here "$binary"; cp "$hostile_fixtures/black-16384.png" tiles20.png ;;
            collection-100000)
                convert -size 20x20 xc:red one.png
                {
                    echo '<map orientation="orthogonal" width="1000" height="100" tilewidth="20" tileheight="20">'
                    echo '<tileset firstgid="1" name="many" tilewidth="20" tileheight="20" columns="0">'
                    seq 0 99999 | sed 's|.*|<tile id="&"><image source="one.png" width="20" height="20"/></tile>|'
                    echo '</tileset><layer name="all"><data encoding="csv">'
                    seq 1 100000 | paste -sd,
                    echo '</data></layer></map>'
                } >in.tmx ;;
            diff-sparse-header | merge-sparse-header)
                map_set_here "$binary"
                mkdir lone base ours theirs
                cp map1.txt base/; cp map1.txt ours/
                # The name line and the size line of a 3 x 2 map, then nothing for 2 GB.
                head -n 2 map1.txt >lone/map1.txt; truncate -s 2G lone/map1.txt
                cp --sparse=always lone/map1.txt theirs/map1.txt ;;
            startup-no-font) rm -f arialbd.ttf ;;
        esac
    )
}
