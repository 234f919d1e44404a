#!/usr/bin/env bash
# Without its font the editor ends with a message naming the file and status 1.
# Its standard error is no terminal here, as when the desktop's menu starts it,
# so the message is also shown in a box, and the editor ends once the box is closed.
source "$(dirname "$0")/e2e_lib.sh"

cp "$assets/txt88.txt" "$work/txt88.txt"
start_editor
box=
for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --name '^Tarvilo$' 2>/dev/null | head -n1 || true)
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the editor ended without showing a box: $(cat "$work/stderr")"
    sleep 0.1
done
[ -n "$box" ] || fail "no message box appeared"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the editor did not wait for the box to be closed"
xdotool windowfocus --sync "$box" >/dev/null 2>&1 || xdotool windowfocus "$box"
xdotool key Return
wait_for_exit 20
[ "$exit_status" = 1 ] || fail "exit status $exit_status, expected 1"
grep -q 'arialbd.ttf' "$work/stderr" || fail "no message naming arialbd.ttf: $(cat "$work/stderr")"
echo "ok"
