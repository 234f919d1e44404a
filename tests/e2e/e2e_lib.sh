# Shared by the end-to-end tests: a temporary working directory, starting the
# real binary, and xdotool gestures held long enough for the editor's polls.
# shellcheck shell=bash
set -euo pipefail

binary=$1
assets=$2
font=$3
title='Tarvilo  v.2.2  (2018)'

work=$(mktemp -d /tmp/tarvilo-e2e-XXXXXX)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

prepare_workdir() {
    cp "$assets/txt88.txt" "$work/txt88.txt"
    cp "$font" "$work/arialbd.ttf"
}

start_editor() {
    (cd "$work" && exec "$binary" >"$work/stdout" 2>"$work/stderr") &
    pid=$!
}

# Prints the id of the editor's window once it is mapped.
wait_for_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --name "Tarvilo" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "the editor's window did not appear" >&2
    return 1
}

# hold_key KEY: down for about 100 ms, so that the editor's polls see it.
hold_key() {
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}

# Waits up to $1 seconds for the editor to end; sets exit_status.
exit_status=
wait_for_exit() {
    for _ in $(seq $(( $1 * 10 ))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            exit_status=0
            wait "$pid" || exit_status=$?
            pid=
            return 0
        fi
        sleep 0.1
    done
    echo "the editor did not end" >&2
    return 1
}

# Prints the colour of the screen pixel at ($1, $2) as "r,g,b".
pixel_at() {
    import -silent -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

fail() { echo "FAIL: $*" >&2; exit 1; }
