#!/usr/bin/env bash
# The man page holds the program's version, every command word that
# `tarvilo --help` lists, each with every option of its own --help, and the
# files the program reads and writes.
set -euo pipefail
binary=$1 page=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
grep -qF "$("$binary" --version)" <<<"$text" || fail "no version line $("$binary" --version)"

# Each command word's block: from its heading "tarvilo WORD ..." to the next heading.
block_of() { awk -v word="$1" '/^   [a-z]/ { inside = ($1 == "tarvilo" && $2 == word) } inside' <<<"$text"; }

words=$("$binary" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$words" ] || fail "no command words in --help"
for word in $words; do
    block=$(block_of "$word")
    [ -n "$block" ] || { fail "no section for the command word $word"; continue; }
    for option in $("$binary" "$word" --help | grep -E '^  -' | grep -oE '(^  |,)--?[A-Za-z][-A-Za-z]*' | tr -d ' ,'); do
        grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$block" || fail "the section of $word lacks $option"
    done
done
for option in $("$binary" --help | grep -E '^  -' | grep -oE '(^  |,)--?[A-Za-z][-A-Za-z]*' | tr -d ' ,'); do
    grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$text" || fail "the page lacks $option"
done
for file in map1.txt txt88.txt arialbd.ttf .tarvilo-save .tarvilo-recovery Tarvilo tarvilo/maps; do
    grep -qF -- "$file" <<<"$(sed -n '/^FILES/,/^[A-Z]/p' <<<"$text")" || fail "FILES does not name $file"
done
for section in SCREENS "KEYS AND GESTURES" "EXIT STATUS" ENVIRONMENT; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
done
[ "$failures" = 0 ] && echo "ok"
exit $((failures > 0))
