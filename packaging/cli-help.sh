# Reads the program's command-line help, the one definition of its command
# words and options, for the man page and the shell completion.
# shellcheck shell=bash

# command_words BINARY: the command words that `BINARY --help` lists, one a line.
command_words() {
    "$1" --help | awk '/^[A-Za-z].*:$/ { section = $0; next }
                       section == "Subcommands:" && /^  [^ ]/ { print $1 }'
}

# help_entries BINARY [WORD]: the entries of `BINARY [WORD] --help`, one a line:
# SECTION<TAB>FORM<TAB>DESCRIPTION, SECTION being Options, Positionals or
# Subcommands, FORM as the help shows it ("-C,--directory TEXT"), a description
# that runs on over further lines joined into one.
help_entries() {
    local binary=$1; shift
    "$binary" "$@" --help | awk '
        function flush() { if (form != "") print section "\t" form "\t" desc; form = ""; desc = "" }
        /^[A-Za-z].*:$/ { flush(); section = substr($0, 1, length($0) - 1); next }
        /^$/ { flush(); next }
        section != "" && /^  [^ ]/ {
            flush()
            line = substr($0, 3)
            split_at = match(line, /  +/)
            if (split_at) { form = substr(line, 1, split_at - 1); desc = substr(line, split_at + RLENGTH) }
            else { form = line; desc = "" }
            next
        }
        section != "" && /^    / { sub(/^ +/, ""); desc = desc == "" ? $0 : desc " " $0; next }
        END { flush() }'
}

# option_names FORM: the option names of a form, one a line ("-C,--directory TEXT" gives -C and --directory).
option_names() {
    local names=${1%% *}
    [[ $names == -* ]] || return 0
    tr ',' '\n' <<<"$names"
}

# form_choices FORM: the values a form allows when it lists them ("TEXT:{1,2,3}" gives 1 2 3).
form_choices() {
    [[ $1 =~ \{([^}]*)\} ]] && tr ',' ' ' <<<"${BASH_REMATCH[1]}"
    return 0
}
