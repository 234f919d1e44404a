#!/usr/bin/env bash
# The tests' X server accepts every connection while other clients come and go:
# two clients connect and disconnect over and over at the same time (as xdotool
# does while the editor is still opening its display) and none may be refused.
source "$(dirname "$0")/e2e_lib.sh"

connect_repeatedly() {
    local refused=0
    for _ in $(seq 150); do
        xdpyinfo >/dev/null 2>&1 || refused=$(( refused + 1 ))
    done
    echo "$refused" >"$1"
}

connect_repeatedly "$work/refused_a" &
helper=$!
connect_repeatedly "$work/refused_b"
wait "$helper"
refused=$(( $(cat "$work/refused_a") + $(cat "$work/refused_b") ))
[ "$refused" = 0 ] || fail "$refused of 300 connections to the X server were refused"
echo "ok"
