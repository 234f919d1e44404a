#!/usr/bin/env bash
# Without its font the editor ends with a message naming the file and status 1.
# Its standard error is no terminal here, as when the desktop's menu starts it,
# so the message is also shown in a box, and the editor ends once the box is closed.
source "$(dirname "$0")/e2e_lib.sh"

cp "$assets/txt88.txt" "$work/txt88.txt"
start_editor
box=
for _ in $(seq 300); do
    # The box is titled "Tarvilo"; the editor's window may still bear the program's name, "tarvilo",
    # which xdotool's search also matches, as it ignores case.
    for id in $(xdotool search --onlyvisible --name '^Tarvilo$' 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Tarvilo ] && box=$id
    done
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the editor ended without showing a box: $(cat "$work/stderr")"
    sleep 0.1
done
[ -n "$box" ] || fail "no message box appeared"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the editor did not wait for the box to be closed"
# The box may take Return only a moment after it shows, so it is pressed until the editor ends.
deadline=$((SECONDS + 30))
until wait_for_exit 1 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the editor did not end when its box was closed"
    xdotool windowfocus --sync "$box" >/dev/null 2>&1 || xdotool windowfocus "$box" 2>/dev/null || true
    xdotool key Return
done
[ "$exit_status" = 1 ] || fail "exit status $exit_status, expected 1"
grep -q 'arialbd.ttf' "$work/stderr" || fail "no message naming arialbd.ttf: $(cat "$work/stderr")"
echo "ok"
