#!/usr/bin/env bash
# make-completion.sh BINARY OUT: bash completion for BINARY's command words,
# their options and the values the help lists for them, read from its --help.
set -euo pipefail
binary=$1 out=$2
source "$(dirname "$0")/cli-help.sh"

# What a value is completed with: the listed choices, directories, files or nothing.
value_kind() {
    local form=$1 desc=$2 choices type
    choices=$(form_choices "$form")
    type=${form#* }
    if [ -n "$choices" ]; then echo "choices:$choices"
    elif [[ $type == INT* || $type == FLOAT* ]]; then echo none
    elif [[ "$form $desc" == *director* || ${form%% *} == dir ]]; then echo dir
    elif [[ "$form $desc" == *[Ff]ile* ]]; then echo file
    else echo none
    fi
}

# entries WORD: the table lines of one command word ("" for the program itself,
# whose lines go under the key "_").
entries() {
    local word=$1 key=${1:-_} section form desc names=() rest
    while IFS=$'\t' read -r section form desc; do
        case $section in
        Options)
            mapfile -t names < <(option_names "$form")
            printf '_tarvilo_options[%q]+=%q\n' "$key" " ${names[*]}"
            rest=${form#"${form%% *}"}
            [ -z "$rest" ] && continue  # a flag: no value follows
            for name in "${names[@]}"; do
                printf '_tarvilo_values[%q]=%q\n' "$key $name" "$(value_kind "$form" "$desc")"
            done ;;
        Positionals)
            printf '_tarvilo_positionals[%q]=%q\n' "$key" "$(value_kind "$form" "$desc")" ;;
        esac
    done < <(help_entries "$binary" ${word:+"$word"})
}

words=$(command_words "$binary")
{
    echo "# bash completion for tarvilo, made from its --help when it was built."
    echo "declare -gA _tarvilo_options=() _tarvilo_values=() _tarvilo_positionals=()"
    printf '_tarvilo_words=%q\n' "$(echo $words)"
    entries ""
    for word in $words; do entries "$word"; done
    cat <<'BODY'

_tarvilo_complete_kind() {
    local kind=$1 cur=$2
    case $kind in
    choices:*) mapfile -t COMPREPLY < <(compgen -W "${kind#choices:}" -- "$cur") ;;
    dir) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    file) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    *) COMPREPLY=() ;;
    esac
}

_tarvilo() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} word=_ i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ " $_tarvilo_words " == *" ${COMP_WORDS[i]} "* ]]; then word=${COMP_WORDS[i]}; break; fi
    done
    if [ "$COMP_CWORD" -gt 1 ] && [ -n "${_tarvilo_values["$word $prev"]+set}" ]; then
        _tarvilo_complete_kind "${_tarvilo_values["$word $prev"]}" "$cur"
    elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${_tarvilo_options[$word]}" -- "$cur")
    elif [ "$word" = _ ]; then
        mapfile -t COMPREPLY < <(compgen -W "$_tarvilo_words" -- "$cur")
    else
        _tarvilo_complete_kind "${_tarvilo_positionals[$word]:-none}" "$cur"
    fi
}
complete -F _tarvilo tarvilo
BODY
} >"$out"
