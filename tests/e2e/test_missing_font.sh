#!/usr/bin/env bash
# Without its font the editor ends with a message naming the file and status 1.
# Started from a script (stderr no terminal, no --maps-folder) the message goes
# to stderr alone and nothing waits on a box. Started from the desktop's menu
# (--maps-folder, whose folder here gets no font to copy in) the message is
# also shown in a box: the editor ends once the box is closed, and a SIGTERM
# ends it while the box is still open.
source "$(dirname "$0")/e2e_lib.sh"

# Any window titled "Tarvilo" (the box); the editor's window may still bear
# the program's name, "tarvilo", which xdotool's search also matches, as it ignores case.
find_box() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Tarvilo$' 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Tarvilo ] && echo "$id" && return 0
    done
    return 1
}

cp "$assets/txt88.txt" "$work/txt88.txt"
start_editor
wait_for_exit 20 || fail "the editor started from a script did not end without its font"
[ "$exit_status" = 1 ] || fail "exit status $exit_status, expected 1"
grep -q 'arialbd.ttf' "$work/stderr" || fail "no message naming arialbd.ttf: $(cat "$work/stderr")"
find_box >/dev/null && fail "a box was shown though the editor was not started from the desktop"

# The desktop's start: a home of its own and a share folder with the text table but no font.
mkdir -p "$work/home" "$work/share"
cp "$assets/txt88.txt" "$work/share/txt88.txt"
start_from_desktop() {
    (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/data" \
        TARVILO_SHARE_DIR="$work/share" exec "$binary" --maps-folder >>"$work/stdout" 2>>"$work/stderr") &
    pid=$!
}
wait_for_box() {
    box=
    for _ in $(seq 300); do
        box=$(find_box || true)
        [ -n "$box" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "the editor ended without showing a box: $(cat "$work/stderr")"
        sleep 0.1
    done
    fail "no message box appeared"
}

start_from_desktop
wait_for_box
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the editor did not wait for the box to be closed"
# The box may take Return only a moment after it shows, so it is pressed until the editor ends.
deadline=$((SECONDS + 30))
until wait_for_exit 1 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the editor did not end when its box was closed"
    xdotool windowfocus --sync "$box" >/dev/null 2>&1 || xdotool windowfocus "$box" 2>/dev/null || true
    xdotool key Return
done
[ "$exit_status" != 0 ] || fail "exit status 0 after a failed start"

# A maps folder that holds its text table and, under the font's name, a
# folder: it is not prepared again, and the editor's own start-up fails while
# its signal handlers are in place.
mkdir -p "$work/home/data/tarvilo/maps/arialbd.ttf"
cp "$assets/txt88.txt" "$work/home/data/tarvilo/maps/txt88.txt"
start_from_desktop
wait_for_box
kill -TERM "$pid"
wait_for_exit 10 || fail "SIGTERM did not end the editor waiting on its box"
[ "$exit_status" = 1 ] || fail "exit status $exit_status after SIGTERM on a failed start, expected 1"
echo "ok"
