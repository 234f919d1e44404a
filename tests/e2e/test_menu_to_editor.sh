#!/usr/bin/env bash
# Through the real devices: a held click on the menu's exit button opens the
# editor (its lower panel appears), and ESC held then ends it with status 0.
source "$(dirname "$0")/e2e_lib.sh"

prepare_workdir
start_editor
window=$(wait_for_window)
wait_for_menu
[ "$(pixel_at 5 595)" = "0,0,0" ] || fail "the menu is not showing: $(pixel_at 5 595)"
open_editor_from_menu
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
echo "ok"
