#!/bin/sh
# bytally on a command line: --help and --version print and exit 0 with no
# display at all; with no display to open the window on, one clear line and
# exit 1, never Qt's abort.
# Usage: tests/app_command_line_test.sh BYTALLY
set -eu
BYTALLY=$1
OUT=$(mktemp)
ERR=$(mktemp)
trap 'rm -rf "$OUT" "$ERR" "${RUNTIME:-}"' EXIT
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
fail() { echo "FAIL: $*"; echo "stdout: $(cat "$OUT")"; echo "stderr: $(cat "$ERR")"; exit 1; }

for help in --help -h; do
  nodisplay "$BYTALLY" "$help" >"$OUT" 2>"$ERR" || fail "$help exited $?"
  head -n 1 "$OUT" | grep -q '^用法：bytally \[文件\]$' || fail "$help printed no usage"
  [ ! -s "$ERR" ] || fail "$help said something on standard error"
done

nodisplay "$BYTALLY" --version >"$OUT" 2>"$ERR" || fail "--version exited $?"
grep -qx 'bytally [0-9][0-9.]*' "$OUT" || fail "--version printed no version"

for args in "" "/tmp/a.bin" "-- --help"; do
  # shellcheck disable=SC2086
  nodisplay "$BYTALLY" $args >"$OUT" 2>"$ERR" && rc=0 || rc=$?
  [ "$rc" -eq 1 ] || fail "with no display and '$args' it exited $rc, not 1"
  [ "$(wc -l <"$ERR")" -eq 1 ] && grep -q '^bytally: 无法打开窗口：没有图形显示' "$ERR" || fail "with no display and '$args'"
done
# Asked for the X11 platform by name, the same.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$BYTALLY" >"$OUT" 2>"$ERR" && rc=0 || rc=$?
[ "$rc" -eq 1 ] || fail "QT_QPA_PLATFORM=xcb with no display exited $rc"
# A display named but not there, or a platform Qt lacks: the same one line
# and exit 1, never Qt's abort; the name stays on that line whatever it holds.
NL='
'
# With no runtime folder the Wayland library says so itself, past Qt.
RUNTIME=$(mktemp -d)
for case in "DISPLAY=:98" "DISPLAY=a${NL}b<b>\\x" "XDG_RUNTIME_DIR=$RUNTIME WAYLAND_DISPLAY=nothere QT_QPA_PLATFORM=wayland" \
  "QT_QPA_PLATFORM=nonesuch"; do
  # shellcheck disable=SC2086
  (IFS=' '; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $case "$BYTALLY" /tmp/a.bin) >"$OUT" 2>"$ERR" && rc=0 || rc=$?
  [ "$rc" -eq 1 ] || fail "with $case it exited $rc, not 1"
  [ "$(wc -l <"$ERR")" -eq 1 ] && grep -q '^bytally: 无法打开窗口：连接不上图形显示 ' "$ERR" || fail "with $case"
done
env -u WAYLAND_DISPLAY "DISPLAY=:98" "$BYTALLY" >"$OUT" 2>"$ERR" || true
grep -qx 'bytally: 无法打开窗口：连接不上图形显示 DISPLAY=:98' "$ERR" || fail "the display is not named"
echo "bytally --help, --version and a missing display: as expected"
