#!/bin/sh
# Starts the window under a virtual X display with a small window manager,
# checks a small demo file through the real open dialog, and saves a picture
# of the window with its frame showing the sum.
# (openbox draws its own button set; the window asks for a close button only.)
# Usage: scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
set -eu
BUILD_DIR=${1:-build}
OUT=${2:-docs/screenshot.png}
mkdir -p "$(dirname "$OUT")"
DEMO=$(mktemp -d)
trap 'rm -rf "$DEMO"' EXIT
printf 'Bytally' >"$DEMO/demo.bin"

xvfb-run -a -s "-screen 0 800x600x24" sh -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  "$1" &
  pid=$!
  sleep 2
  id=$(xdotool search --name "^Bytally V" | head -n 1)
  xdotool windowactivate --sync "$id"
  xdotool key space
  sleep 1.5
  xdotool type "$3"
  xdotool key Return
  sleep 1
  xdotool windowactivate --sync "$id"
  import -frame -window "$id" "$2"
  kill $pid
' sh "$BUILD_DIR/app/bytally" "$OUT" "$DEMO/demo.bin"
echo "saved $OUT"
