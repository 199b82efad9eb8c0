#!/bin/sh
# "bytally FILE" as a file manager's "Open with" starts it, as a real process
# on a virtual display: the window checks FILE (a relative name, recorded as
# the full path), and a missing FILE gets its error box once the window is up.
# The shown sum is read back through the window itself: Tab to "保存结果",
# Space, type a report name, Enter, and read the record.
# Usage: open_with_test.sh BYTALLY
set -eu
BYTALLY=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
printf abc >"$WORK/a.bin"

xvfb-run -a -s "-screen 0 800x600x24" sh -c '
  set -eu
  cd "$2"
  openbox >/dev/null 2>&1 &
  # Windows are activated through the window manager: wait until it runs.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  wait_for() {
    for _ in $(seq 100); do
      id=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.1
    done
    return 1
  }
  # The second window the program shows: its file dialog.
  wait_for_dialog() {
    for _ in $(seq 200); do
      dialog=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -vx "$2" | head -n 1)
      [ -n "$dialog" ] && { echo "$dialog"; return 0; }
      sleep 0.1
    done
    return 1
  }
  "$1" a.bin &
  app=$!
  id=$(wait_for "^Bytally V") || { echo "no window"; exit 1; }
  xdotool windowactivate --sync "$id"
  sleep 1
  xdotool key --window "$id" Tab space
  dialog=$(wait_for_dialog "$app" "$id") || { echo "no save dialog"; kill "$app"; exit 1; }
  xdotool windowactivate --sync "$dialog"
  sleep 0.5
  xdotool type "$2/report.txt"
  xdotool key Return
  for _ in $(seq 100); do [ -s "$2/report.txt" ] && break; sleep 0.1; done
  kill "$app"

  "$1" missing.bin &
  app=$!
  wait_for "^错误$" >/dev/null || { echo "no error box for a missing file"; kill "$app"; exit 1; }
  kill "$app"
' sh "$BYTALLY" "$WORK"

record=$(tr -d '\r' <"$WORK/report.txt" | sed -n 2,3p)
expected=$(printf '%s\n%s' "$WORK/a.bin" "CHECK SUM= 126")
[ "$record" = "$expected" ] || { echo "recorded: $record"; exit 1; }
echo "bytally FILE checks FILE; a missing FILE gets its error box"
