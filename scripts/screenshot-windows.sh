#!/bin/sh
# Starts bytally.exe under Wine on a virtual X display with a small window
# manager, lets it check a small demo file ("Open with"), and saves a picture
# of the window with its frame showing the sum.
# Usage: scripts/screenshot-windows.sh [BUILD_DIR] [OUTPUT_PNG] [DPI]
set -eu
BUILD_DIR=${1:-build-windows}
OUT=${2:-docs/screenshot-windows.png}
DPI=${3:-96}
mkdir -p "$(dirname "$OUT")"
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$(mktemp -d)
DEMO=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
trap '"$WINESERVER" -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$DEMO"' EXIT
printf 'Bytally' >"$DEMO/demo.bin"

xvfb-run -a -s "-screen 0 800x600x24" sh -c '
  openbox >/dev/null 2>&1 &
  "$1" wineboot -i >/dev/null 2>&1 || true
  # Wine'"'"'s own fonts, MS Sans Serif among them, as every Windows has them.
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  "$1" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$6" /f >/dev/null 2>&1
  "$5" -k 2>/dev/null || true
  "$1" "$2" "$3" &
  for _ in $(seq 100); do
    id=$(xdotool search --name "^Bytally V" | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  sleep 2
  import -frame -window "$id" "$4"
  "$5" -k
' sh "$WINE" "$BUILD_DIR/win32/bytally.exe" "Z:$DEMO/demo.bin" "$OUT" "$WINESERVER" "$DPI"
echo "saved $OUT"
