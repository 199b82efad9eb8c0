#!/bin/sh
# Renders the icons from their one source, assets/bytally.svg: the PNG of
# each hicolor size a desktop asks for (bytally.png is the 48 px one, also
# the window's own icon) and the Windows icon. With --check, renders them
# afresh and fails where a committed PNG is not what the SVG gives.
# Needs rsvg-convert (Debian's librsvg2-bin) and, for the .ico, ImageMagick.
# Usage: scripts/render-icons.sh [--check]
set -eu
ASSETS=$(cd "$(dirname "$0")/../assets" && pwd)
SIZES="16 22 24 32 48 64 128 256"
ICO_SIZES="16 24 32 48 256"
png() { if [ "$1" = 48 ]; then echo "$ASSETS/bytally.png"; else echo "$ASSETS/icons/bytally-$1.png"; fi; }

if [ "${1:-}" = --check ]; then
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  for s in $SIZES; do
    rsvg-convert -w "$s" -h "$s" "$ASSETS/bytally.svg" -o "$WORK/$s.png"
    cmp -s "$WORK/$s.png" "$(png "$s")" || { echo "$(png "$s") is not the SVG rendered at $s px: run $0"; exit 1; }
  done
  echo "every icon is the SVG rendered at its size: $SIZES"
  exit 0
fi

mkdir -p "$ASSETS/icons"
for s in $SIZES; do rsvg-convert -w "$s" -h "$s" "$ASSETS/bytally.svg" -o "$(png "$s")"; done
ico=""
for s in $ICO_SIZES; do ico="$ico $(png "$s")"; done
# shellcheck disable=SC2086
convert $ico "$ASSETS/bytally.ico"
# The window's icon as plain pixels, read without an image reader.
convert "$ASSETS/bytally.png" -depth 8 rgba:"$ASSETS/bytally-48.rgba"
