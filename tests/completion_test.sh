#!/bin/sh
# Completes command lines of bytally-sum and bytally with their bash
# completion, as bash-completion loads it, and checks what is offered: the
# options (every one bytally-sum's help names), files, and for the window
# one file alone.
# Usage: completion_test.sh SOURCE_DIR BYTALLY_SUM
set -eu
SOURCE_DIR=$(cd "$1" && pwd)
BYTALLY_SUM=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
LOADER=/usr/share/bash-completion/bash_completion
[ -f "$LOADER" ] || { echo "bash-completion is not installed (scripts/install-deps.sh installs it)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
: >a.bin
: >a.hex
: >b.bin
: >-x.bin
mkdir sums

# The words offered for the end of a command line, sorted, on one line. The
# line is cut into words as bash cuts it: at blanks, and around each "=".
offered() {
  bash -c '
    . "$1"
    . "$2/assets/bash-completion/${3%% *}"
    # compopt only works while bash itself completes; what it sets is readline'"'"'s.
    compopt() { :; }
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    read -ra blanked <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && blanked+=("")
    COMP_WORDS=()
    for word in "${blanked[@]}"; do
      if [[ $word == *=* ]]; then
        COMP_WORDS+=("${word%%=*}" "=")
        [[ -n ${word#*=} ]] && COMP_WORDS+=("${word#*=}")
      else
        COMP_WORDS+=("$word")
      fi
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    [ -n "$function" ] || { echo "no completion for ${COMP_WORDS[0]}" >&2; exit 1; }
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' sh "$LOADER" "$SOURCE_DIR" "$1" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' '
}

failed=0
expect() {
  got=$(offered "$2")
  if [ "$got" != "$1" ]; then
    echo "for: '$2'"
    echo "  offered: $got"
    echo "  wanted:  $1"
    failed=1
  fi
}

expect "--check " "bytally-sum --ch"
expect "--report= " "bytally-sum --rep"
expect "--no-names --num-threads= " "bytally-sum --n"
expect "--tag --text " "bytally-sum --t"
expect "--status --strict " "bytally-sum --st"
expect "a.bin a.hex " "bytally-sum --report a"
expect "a.bin a.hex " "bytally-sum --report=a"
expect "" "bytally-sum --fill "
expect "" "bytally-sum --num-threads="
expect "" "bytally-sum --expect=1"
expect "" "bytally-sum --base="
expect "--check --complement= --crc= " "bytally-sum --c"
expect "CRC-32/MPEG-2 " "bytally-sum --crc=CRC-32/M"
expect "16be 16le " "bytally-sum --words=16"
expect "ones twos " "bytally-sum --complement "
expect "a.bin a.hex " "bytally-sum -c a"
expect "-x.bin a.bin a.hex b.bin sums " "bytally-sum -w "
# After "--", files alone; after -c, no option that is a usage error there.
expect "" "bytally-sum -- --"
expect "-x.bin " "bytally-sum -- -x"
expect "a.bin a.hex " "bytally-sum -- --report a"
expect "" "bytally-sum -c --t"
expect "" "bytally-sum -wc --t"
expect "" "bytally-sum --check a.bin --t"
expect "--num-threads= " "bytally-sum -c --n"
expect "--quiet " "bytally-sum --check --q"
expect "a.bin a.hex " "bytally-sum --check=a"
expect "-x.bin a.bin a.hex b.bin sums " "bytally-sum --check="
expect "--help --version " "bytally --"
expect "a.bin a.hex " "bytally a"
expect "" "bytally a.bin "
expect "" "bytally -- a.bin "
expect "-x.bin " "bytally -- -x"
expect "a.bin a.hex " "bytally --help a"

# Every option bytally-sum's help names is offered.
LC_ALL=C "$BYTALLY_SUM" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >options
while read -r option; do
  case " $(offered "bytally-sum $option") " in
    *" $option "* | *" $option= "*) ;;
    *) echo "the help names $option, the completion does not offer it"; failed=1 ;;
  esac
done <options
[ "$failed" -eq 0 ] && echo "bytally-sum and bytally complete their options and files"
exit "$failed"
