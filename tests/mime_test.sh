#!/bin/sh
# The MIME package: with it installed (into a temporary XDG_DATA_HOME), a
# real Intel HEX file, by any of its names, is text/x-ihex, which the
# desktop entry lists, so "Open with" offers Bytally; a .bin stays what it was.
# Usage: tests/mime_test.sh SOURCE_DIR
set -eu
SRC=$1
HOME_DATA=$(mktemp -d)
FILES=$(mktemp -d)
trap 'rm -rf "$HOME_DATA" "$FILES"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$HOME_DATA/mime/packages"
cp "$SRC/assets/bytally-mime.xml" "$HOME_DATA/mime/packages/bytally.xml"
export XDG_DATA_HOME="$HOME_DATA"
update-mime-database "$HOME_DATA/mime"
printf ':10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n' >"$FILES/board.hex"
for name in board.hex board.ihex board.ihx; do
  [ -f "$FILES/$name" ] || cp "$FILES/board.hex" "$FILES/$name"
  type=$(xdg-mime query filetype "$FILES/$name")
  [ "$type" = text/x-ihex ] || fail "$name is $type"
done
grep -q '^MimeType=.*text/x-ihex;' "$SRC/assets/bytally.desktop" || fail "the desktop entry does not list text/x-ihex"
# The type is text: text editors keep offering themselves too.
grep -q 'sub-class-of type="text/plain"' "$HOME_DATA/mime/text/x-ihex.xml" || fail "text/x-ihex is not text/plain"
head -c 64 /dev/urandom >"$FILES/image.bin"
type=$(xdg-mime query filetype "$FILES/image.bin")
[ "$type" != text/x-ihex ] || fail "a .bin is taken for Intel HEX"
echo "Intel HEX: board.hex, .ihex and .ihx are text/x-ihex, which the desktop entry lists"
