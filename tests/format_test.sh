#!/bin/sh
# The tree stays as clang-format writes it (.clang-format); with --fix
# ("make format") it is made so.
# Usage: format_test.sh SOURCE_DIR [--fix]
set -eu
cd "$1"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it): formatting not checked"
  exit 0
fi
files=$(find app bench check cli form fuzz tests win32 window -name '*.cpp' -o -name '*.h' | sort)
if [ "${2:-}" = --fix ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
echo "$(echo "$files" | wc -l) files formatted as .clang-format says"
