#!/bin/sh
# Starts the window under a virtual X display with a small window manager,
# so the caption shows, and saves a picture of the window with its frame.
# (openbox draws its own button set; the window asks for a close button only.)
# Usage: scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
set -eu
BUILD_DIR=${1:-build}
OUT=${2:-docs/screenshot.png}
mkdir -p "$(dirname "$OUT")"

xvfb-run -a -s "-screen 0 640x480x24" sh -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  "$1" &
  pid=$!
  sleep 2
  id=$(xwininfo -root -tree | grep "\"Bytally V2.2\"" | head -n 1 | awk "{print \$1}")
  import -frame -window "$id" "$2"
  kill $pid
' sh "$BUILD_DIR/app/bytally" "$OUT"
echo "saved $OUT"
