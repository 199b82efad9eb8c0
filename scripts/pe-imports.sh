#!/bin/sh
# Prints the functions an .exe imports, one "dll!function" a line, sorted.
# Usage: scripts/pe-imports.sh OBJDUMP EXE...
set -eu
OBJDUMP=$1
shift
for exe in "$@"; do
  "$OBJDUMP" -p "$exe" | awk '
    /^\tDLL Name:/ { dll = tolower($3); next }
    /^\tvma:/ { next }
    dll != "" && /^\t[0-9a-f]+\t/ { print dll "!" $NF }
    /^$/ { }
  '
done | sort -u
