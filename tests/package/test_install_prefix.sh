#!/usr/bin/env bash
# `cmake --install BUILD --prefix DIR` (for ~/.local and the like) puts the
# program where it will be used: the font link it installs leads to the font
# from DIR as well, so `tarvilo init` from DIR copies the font into a folder.
set -euo pipefail
build=$1
work=$(mktemp -d /tmp/tarvilo-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
link=$work/prefix/share/tarvilo/arialbd.ttf
[ -L "$link" ] || fail "no font link at $link"
[ -s "$link" ] || fail "the font link $link -> $(readlink "$link") leads nowhere"
mkdir "$work/maps"
(cd "$work/maps" && env -u TARVILO_SHARE_DIR "$work/prefix/bin/tarvilo" init >/dev/null) ||
    fail "tarvilo init from the installed prefix failed"
cmp -s "$work/maps/arialbd.ttf" "$link" || fail "init did not copy the installed font"
echo ok
