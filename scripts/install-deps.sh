#!/bin/sh
# Installs the Debian packages that building, running and testing Bytally need,
# and only those that are missing. "install-deps.sh windows" installs what the
# Windows cross build and its tests under Wine need instead.
set -eu

PACKAGES="
  build-essential cmake make pkg-config clang-format clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n fonts-wqy-microhei
  xvfb xauth imagemagick openbox x11-utils xdotool
  desktop-file-utils dpkg-dev lintian mandoc appstream b3sum
"
if [ "${1:-}" = windows ]; then
  PACKAGES="cmake make googletest g++-mingw-w64-x86-64-posix wine64 locales xvfb xauth openbox"
fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "This is not a Debian-like system. Install these with your package manager:" >&2
  echo "  a C++20 compiler, CMake 3.25+, GoogleTest, Google Benchmark, Qt 6 Widgets," >&2
  echo "  a CJK font (e.g. WenQuanYi Micro Hei)" >&2
  exit 0
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
