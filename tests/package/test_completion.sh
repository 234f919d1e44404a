#!/usr/bin/env bash
# The bash completion offers exactly the command words that `tarvilo --help`
# lists, exactly the options that each word's --help lists (also from their
# first three characters), and the values that the help lists for an option or
# a positional.
set -euo pipefail
binary=$1 completion=$2
source "$completion"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# complete WORDS...: what the completion offers for the last word, sorted, one a line.
complete_line() {
    COMP_WORDS=("tarvilo" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _tarvilo
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The help read here on its own terms: words under "Subcommands:", options on the lines that begin with "  -".
words=$("$binary" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort)
[ -n "$words" ] || fail "no command words in --help"
[ "$(complete_line "")" = "$words" ] || fail "command words offered: $(complete_line "" | xargs), --help lists: $(echo $words)"

options_of() { "$binary" "$@" --help | grep -E '^  -' | grep -oE '(^  |,)--?[A-Za-z][-A-Za-z]*' | tr -d ' ,'; }

for word in "" $words; do
    options=$(options_of $word | sort)
    offered=$(complete_line $word "-")
    [ "$offered" = "$options" ] || fail "tarvilo $word -<TAB> offers $(echo $offered), --help lists $(echo $options)"
    for option in $options; do
        complete_line $word "${option:0:3}" | grep -qxF -- "$option" ||
            fail "tarvilo $word ${option:0:3}<TAB> does not offer $option"
    done
done

# Listed values: {a,b,c} after an option's type or a positional's.
while read -r word form; do
    values=$(sed 's/.*{\(.*\)}.*/\1/' <<<"$form" | tr ',' '\n' | sort)
    name=${form%% *}
    if [[ $name == -* ]]; then offered=$(complete_line "$word" "${name##*,}" "")
    else offered=$(complete_line "$word" "")
    fi
    [ "$offered" = "$values" ] || fail "tarvilo $word $name: offers $(echo $offered), --help lists $(echo $values)"
done < <(for word in $words; do "$binary" "$word" --help | grep -E '^  \S+ [A-Z]+:\{' | sed "s/^  /$word /"; done)

# A word that --help does not list is not offered.
[ -z "$(complete_line "zzz")" ] || fail "offers a command word that --help does not list"
[ "$failures" = 0 ] && echo "ok"
exit $((failures > 0))
