#!/usr/bin/env bash
# make-manpage.sh BINARY SECTIONS OUT: the man page of BINARY through help2man:
# the program's --help and --version, a COMMANDS section made from each command
# word's --help, and the hand-written SECTIONS (help2man's include format).
set -euo pipefail
binary=$1 sections=$2 out=$3
source "$(dirname "$0")/cli-help.sh"

# Roff for text from the help: backslashes and hyphens escaped, no line taken as a request.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\&&/"; }

include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
    echo "[COMMANDS]"
    for word in $(command_words "$binary"); do
        usage=$("$binary" "$word" --help | sed -n 's/^Usage: //p')
        summary=$("$binary" "$word" --help | head -n1)
        printf '.SS "%s"\n' "$(roff <<<"$usage")"
        roff <<<"$summary"
        help_entries "$binary" "$word" | while IFS=$'\t' read -r section form desc; do
            [ "$section" = Subcommands ] && continue
            names=${form%% *} rest=
            [[ $form == *" "* ]] && rest=${form#* }
            printf '.TP\n\\fB%s\\fR' "$(roff <<<"$names" | sed 's/,/\\fR, \\fB/g')"
            [ -n "$rest" ] && printf ' \\fI%s\\fR' "$(roff <<<"$rest")"
            printf '\n%s\n' "$(roff <<<"$desc")"
        done
    done
    echo
    cat "$sections"
} >"$include"

help2man --no-info --section=1 --manual="Tarvilo manual" \
    --include="$include" --output="$out" "$binary"
