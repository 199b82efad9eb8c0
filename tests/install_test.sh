#!/bin/sh
# Installs the build into a temporary prefix and builds the Debian package,
# then checks that both hold the programs, the icons and a valid desktop entry.
# Usage: install_test.sh BUILD_DIR
set -eu
BUILD_DIR=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

EXPECTED="bin/bytally
bin/bytally-sum
share/applications/bytally.desktop
share/icons/hicolor/48x48/apps/bytally.png
share/icons/hicolor/scalable/apps/bytally.svg"

cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >/dev/null
for f in $EXPECTED; do
  [ -f "$WORK/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -x "$WORK/prefix/bin/bytally-sum" ] || { echo "bytally-sum is not executable"; exit 1; }
[ "$(printf abc | "$WORK/prefix/bin/bytally-sum")" = "126  -" ] || { echo "installed bytally-sum gives a wrong sum"; exit 1; }
desktop-file-validate "$WORK/prefix/share/applications/bytally.desktop"

(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/package" >/dev/null)
DEB=$(ls "$WORK"/package/bytally_*_*.deb)
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./usr/||' | sort >"$WORK/listed"
for f in $EXPECTED; do
  grep -qx "$f" "$WORK/listed" || { echo "not in the package: $f"; exit 1; }
done
dpkg-deb -f "$DEB" Depends | grep -q libqt6widgets6 || { echo "the package does not depend on Qt Widgets"; exit 1; }
echo "installed and packaged: $(basename "$DEB")"
