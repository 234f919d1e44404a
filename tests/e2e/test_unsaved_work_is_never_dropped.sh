#!/usr/bin/env bash
# Unsaved work in hostile folders, through the real binary:
# - .tarvilo-recovery is a plain file: SIGTERM ends with status 1 and the cause
#   on stderr, and the file is left as it was;
# - .tarvilo-recovery is a link to a folder outside (a clone can hold one): ESC
#   keeps the editor open with a box, a new ESC quits without the work, and
#   nothing outside was touched, though every run prunes;
# - a running editor's set is held: a later run that prunes in the same folder
#   keeps it, and the first editor's SIGTERM then ends with its work kept.
source "$(dirname "$0")/e2e_lib.sh"

paint() { click_until_pixel 10 "$window" "$1" "$2" "$1" "$2" "58,88,88" || fail "painting at ($1, $2) shows no tile"; }
listing() { (cd "$1" && find . -printf '%p %y %s %l\n' | sort && find . -type f -exec md5sum {} + | sort); }

prepare_workdir

# 1. The recovery folder is a plain file.
printf 'not a folder\n' >"$work/.tarvilo-recovery"
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
paint 90 90
kill -TERM "$pid"
wait_for_exit 20 || fail "the editor did not end on SIGTERM"
[ "$exit_status" = 1 ] || fail "exit status $exit_status after SIGTERM with work that cannot be kept, expected 1"
grep -q "unsaved work could not be kept in .tarvilo-recovery (.tarvilo-recovery is not a folder)" "$work/stderr" ||
    fail "stderr does not name the cause: $(cat "$work/stderr")"
[ "$(cat "$work/.tarvilo-recovery")" = "not a folder" ] || fail "the plain file was changed"

# 2. The recovery folder is a link to a folder outside, which holds what a
# home folder holds and a folder that looks like a set.
outside=$(mktemp -d /tmp/tarvilo-e2e-outside-XXXXXX)
trap 'cleanup; rm -rf "$outside"' EXIT
mkdir -p "$outside/.ssh" "$outside/2024-taxes" "$outside/20200101-000000-1"
echo secret >"$outside/.ssh/id"
echo receipts >"$outside/2024-taxes/list.txt"
printf '???\r\n' >"$outside/20200101-000000-1/map1.txt"
printf 'tarvilo recovery set\n' >"$outside/20200101-000000-1/.tarvilo-set"
before=$(listing "$outside")
rm "$work/.tarvilo-recovery"
ln -s "$outside" "$work/.tarvilo-recovery"
: >"$work/stderr"
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
paint 90 90
hold_key Escape
# The box (its red fill, left of its text) and not the end of the program.
wait_for_pixel 110 280 "150,20,20" 20
kill -0 "$pid" 2>/dev/null || fail "the editor ended although the work could not be kept"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status on the second ESC, expected 0"
grep -q "ended without the unsaved work" "$work/stderr" || fail "stderr does not say the work was left: $(cat "$work/stderr")"
[ "$(listing "$outside")" = "$before" ] || fail "the folder outside changed"
rm "$work/.tarvilo-recovery"

# 3. Editor A autosaves and keeps running; a later run in the same folder
# finds six older sets and prunes to five.
export TARVILO_AUTOSAVE_SECONDS=1
start_editor
pid_a=$pid
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
paint 90 90
set_a=
for _ in $(seq 100); do
    set_a=$(ls -d "$work"/.tarvilo-recovery/*/ 2>/dev/null | head -n1 || true)
    [ -n "$set_a" ] && [ -e "$set_a/map1.txt" ] && break
    sleep 0.1
done
[ -e "$set_a/map1.txt" ] || fail "editor A wrote no set"
kept=$(md5sum <"$set_a/map1.txt")
for n in 1 2 3 4 5 6; do
    mkdir -p "$work/.tarvilo-recovery/29990101-00000$n-1"
    printf '???\r\n60 60 1 1 0\r\n' >"$work/.tarvilo-recovery/29990101-00000$n-1/map1.txt"
    printf 'tarvilo recovery set\n' >"$work/.tarvilo-recovery/29990101-00000$n-1/.tarvilo-set"
done
# Editor B on a display of its own, so that its window is the only one there.
display_a=$DISPLAY
xvfb_a=$xvfb_pid
start_xvfb "$work/display-b"
start_editor
window=$(wait_for_window)
wait_for_menu
open_editor_from_menu
paint 170 130
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "editor B: exit status $exit_status"
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=$xvfb_a
export DISPLAY=$display_a
[ -e "$set_a/map1.txt" ] || fail "editor A's set was pruned while A runs"
[ "$(md5sum <"$set_a/map1.txt")" = "$kept" ] || fail "editor A's set changed"
[ ! -e "$work/.tarvilo-recovery/29990101-000001-1" ] || fail "the oldest set was not pruned"
pid=$pid_a
kill -TERM "$pid"
wait_for_exit 20 || fail "editor A did not end on SIGTERM"
[ "$exit_status" = 0 ] || fail "editor A: exit status $exit_status"
[ -e "$set_a/map1.txt" ] || fail "editor A's work is gone"
echo "ok"
