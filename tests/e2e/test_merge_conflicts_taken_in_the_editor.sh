#!/usr/bin/env bash
# Through the real devices and real git: a merge leaves three cells in
# conflict; tarvilo edit shows them, N goes to each and Ctrl+3, Ctrl+2 and
# Ctrl+1 take theirs, ours and base; Ctrl+S saves and the list goes, since
# none is left open; git then commits the merge with the cells taken.
source "$(dirname "$0")/e2e_lib.sh"

placeholder="58,88,88" # tile 0 of the one-tile tile-set while no image is chosen
strip="30,30,30"       # the background of the current conflict's three tiles

press_ctrl() {
    xdotool keydown ctrl keydown "$1"
    sleep 0.15
    xdotool keyup "$1" keyup ctrl
}

# map_file FILE CELLS...: a 5 x 4 map of 20-pixel tiles, one page, no tile-set;
# CELLS are "row,col,tile" (the rest empty).
map_file() {
    local file=$1 row col line tile cell
    shift
    {
        printf '???\r\n20 20 5 4 1\r\n1\r\n'
        for row in 0 1 2 3; do
            line=
            for col in 0 1 2 3 4; do
                tile=-1
                for cell in "$@"; do
                    [ "${cell%,*}" = "$row,$col" ] && tile=${cell##*,}
                done
                line+=$(printf '%3d ' "$tile")
            done
            printf '%s\r\n' "$line"
        done
    } >"$file"
}

prepare_workdir
repo=$work/repo
mkdir -p "$repo"
cd "$repo"
git init -q -b main .
git config user.name test
git config user.email test@example.com
"$binary" init --git . | grep '^  git config ' | sed 's/^  //' | bash
# Cells (1, 1), (2, 3) and (3, 1) of layer 1 changed differently on both branches.
map_file map1.txt 1,1,2 2,3,2 3,1,0
git add -A && git commit -q -m base
git checkout -q -b theirs
map_file map1.txt 1,1,0 3,1,2
git commit -q -am theirs
git checkout -q -b ours main
map_file map1.txt 2,3,0 3,1,-1
git commit -q -am ours
if git merge -q --no-edit theirs >"$work/merge.out" 2>&1; then fail "the merge did not conflict"; fi
grep -c ': layer 1, page 1, ' .tarvilo-conflicts | grep -qx 3 || fail "not three cells listed: $(cat .tarvilo-conflicts)"

(cd "$repo" && exec "$binary" edit >>"$work/stdout" 2>>"$work/stderr") &
pid=$!
window=$(wait_for_window)
for _ in $(seq 300); do
    [ "$(pixel_at 5 595)" = "80,120,120" ] && break
    sleep 0.1
done
[ "$(pixel_at 5 595)" = "80,120,120" ] || fail "the editor's panel is not showing: $(pixel_at 5 595)"

# The first conflict: ours empty, theirs tile 0. N shows its tiles beside it; Ctrl+3 takes theirs.
hold_key n
wait_for_pixel 46 22 "$strip" 10 || fail "no tiles beside the first conflict: $(pixel_at 46 22)"
press_ctrl 3
wait_for_pixel 30 30 "$placeholder" 10 || fail "Ctrl+3 did not take theirs: $(pixel_at 30 30)"
# The second: ours tile 0 kept with Ctrl+2; the tiles beside it go as it leaves the list.
hold_key n
wait_for_pixel 86 42 "$strip" 10 || fail "no tiles beside the second conflict: $(pixel_at 86 42)"
press_ctrl 2
wait_for_other_pixel 86 42 "$strip" 10 || fail "Ctrl+2 left the conflict open"
[ "$(pixel_at 70 50)" = "$placeholder" ] || fail "Ctrl+2 did not keep ours: $(pixel_at 70 50)"
# The third: ours empty, base tile 0 taken with Ctrl+1.
hold_key n
wait_for_pixel 46 62 "$strip" 10 || fail "no tiles beside the third conflict: $(pixel_at 46 62)"
press_ctrl 1
wait_for_pixel 30 70 "$placeholder" 10 || fail "Ctrl+1 did not take base: $(pixel_at 30 70)"

press_ctrl s
for _ in $(seq 100); do
    [ -e .tarvilo-conflicts ] || break
    sleep 0.1
done
[ -e .tarvilo-conflicts ] && fail "the list is still there after Save: $(cat .tarvilo-conflicts)"
repeat_key_until_exit 30 Escape
[ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"

git add map1.txt
git commit -q --no-edit || fail "git did not commit the merge"
[ -z "$(git status --porcelain --untracked-files=no)" ] || fail "the work tree is not clean: $(git status --porcelain)"
expected=$(mktemp)
map_file "$expected" 1,1,0 2,3,0 3,1,0
cmp -s map1.txt "$expected" || fail "the committed map1.txt is not the cells taken: $(cat -A map1.txt)"
echo "ok"
