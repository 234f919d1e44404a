#!/usr/bin/env bash
# The real editor opens its titled window and ends with status 0 when ESC is held.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
# the title may be set a moment after the window is mapped
for _ in $(seq 50); do
    name=$(xdotool getwindowname "$window")
    [ "$name" = "$title" ] && break
    sleep 0.1
done
[ "$name" = "$title" ] || fail "window title is '$name', expected '$title'"

wait_for_menu
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
