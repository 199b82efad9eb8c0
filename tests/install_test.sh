#!/bin/sh
# Installs the build into a temporary prefix and builds the Debian package,
# then checks that both hold the programs, the icons, a valid desktop entry,
# manual pages that pass the linter, valid AppStream metadata, bash
# completions that bash reads and that complete their command, the copyright
# file and the changelog, and that lintian finds nothing in the package.
# Usage: install_test.sh BUILD_DIR
set -eu
BUILD_DIR=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

EXPECTED="bin/bytally
bin/bytally-sum
share/applications/bytally.desktop
share/mime/packages/bytally.xml
share/icons/hicolor/16x16/apps/bytally.png
share/icons/hicolor/22x22/apps/bytally.png
share/icons/hicolor/24x24/apps/bytally.png
share/icons/hicolor/32x32/apps/bytally.png
share/icons/hicolor/48x48/apps/bytally.png
share/icons/hicolor/64x64/apps/bytally.png
share/icons/hicolor/128x128/apps/bytally.png
share/icons/hicolor/256x256/apps/bytally.png
share/icons/hicolor/scalable/apps/bytally.svg
share/man/man1/bytally.1.gz
share/man/man1/bytally-sum.1.gz
share/metainfo/example.bytally.Bytally.metainfo.xml
share/bash-completion/completions/bytally
share/bash-completion/completions/bytally-sum
share/doc/bytally/copyright
share/doc/bytally/changelog.Debian.gz"

cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >/dev/null
for f in $EXPECTED; do
  [ -f "$WORK/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -x "$WORK/prefix/bin/bytally-sum" ] || { echo "bytally-sum is not executable"; exit 1; }
[ "$(printf abc | "$WORK/prefix/bin/bytally-sum")" = "126  -" ] || { echo "installed bytally-sum gives a wrong sum"; exit 1; }
# Each icon is a PNG of the size its folder names (width and height from its header).
for icon in "$WORK"/prefix/share/icons/hicolor/*x*/apps/bytally.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  [ "$(od -An -tx1 -j1 -N3 "$icon" | tr -d ' ')" = 504e47 ] || { echo "$size: not a PNG"; exit 1; }
  # shellcheck disable=SC2046
  set -- $(od -An -tu1 -j16 -N8 "$icon")
  [ "$(($3 * 256 + $4))x$(($7 * 256 + $8))" = "$size" ] || { echo "the $size icon is not $size"; exit 1; }
done
if command -v rsvg-convert >/dev/null 2>&1; then
  sh "$(dirname "$0")/../scripts/render-icons.sh" --check >/dev/null
else
  echo "rsvg-convert is not installed (scripts/install-deps.sh installs it): the icons are not checked against the SVG"
fi
desktop-file-validate "$WORK/prefix/share/applications/bytally.desktop"
for page in "$WORK"/prefix/share/man/man1/*.1.gz; do
  gzip -dc "$page" | mandoc -T lint -W warning || { echo "the manual page $(basename "$page") has faults"; exit 1; }
done
for completion in bytally bytally-sum; do
  file="$WORK/prefix/share/bash-completion/completions/$completion"
  bash -n "$file" || { echo "the completion of $completion is no bash script"; exit 1; }
  # Loaded by name, as bash-completion finds it, it completes the command of that name.
  [ -f /usr/share/bash-completion/bash_completion ] ||
    { echo "bash-completion is not installed (scripts/install-deps.sh installs it)"; exit 1; }
  bash -c '. /usr/share/bash-completion/bash_completion && . "$1" && complete -p "$2"' sh "$file" "$completion" \
    >/dev/null 2>&1 || { echo "the completion file $completion completes no command $completion"; exit 1; }
done
appstreamcli validate --explain "$WORK/prefix/share/metainfo/example.bytally.Bytally.metainfo.xml" >"$WORK/appstream" ||
  { cat "$WORK/appstream"; exit 1; }
head -n 1 "$WORK/prefix/share/doc/bytally/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "the copyright file is not in the machine-readable format"; exit 1; }

(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/package" >/dev/null)
DEB=$(ls "$WORK"/package/bytally_*_*.deb)
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./usr/||' | sort >"$WORK/listed"
for f in $EXPECTED; do
  grep -qx "$f" "$WORK/listed" || { echo "not in the package: $f"; exit 1; }
done
dpkg-deb -f "$DEB" Depends | grep -q libqt6widgets6 || { echo "the package does not depend on Qt Widgets"; exit 1; }
if command -v lintian >/dev/null 2>&1; then
  # Any error or warning fails; informational tags are left to the reader.
  lintian --fail-on error,warning "$DEB" 2>/dev/null || { lintian "$DEB" 2>/dev/null; echo "lintian finds fault with the package"; exit 1; }
else
  echo "lintian is not installed (scripts/install-deps.sh installs it): the package's lint is not checked"
fi
echo "installed and packaged: $(basename "$DEB")"
