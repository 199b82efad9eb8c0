#!/bin/sh
# Cross-builds the check logic, bytally-sum and their tests for 64-bit Windows
# and runs them under Wine, with the Chinese ANSI code page (936).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-windows}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

sh scripts/install-deps.sh windows

# Wine takes its ANSI code page from LANG, so zh_CN.UTF-8 must exist.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBYTALLY_BUILD_WINDOW=OFF -DBYTALLY_GTEST_SOURCE=/usr/src/googletest
cmake --build "$BUILD_DIR" -j "$JOBS"

WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$(mktemp -d)
WORK=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WORK"
}
trap cleanup EXIT

status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -V >"$WORK/ctest.log" 2>&1 || status=$?
grep -E '^\S*: \[  (PASSED|FAILED)  \]|tests passed|FAILED' "$WORK/ctest.log" || true
[ "$status" -eq 0 ] || { cat "$WORK/ctest.log"; exit "$status"; }

# bytally-sum.exe itself: a Chinese file name, a report in code page 936, a missing file.
printf abc >"$WORK/固件 a.bin"
"$WINE" "$BUILD_DIR/cli/bytally-sum.exe" --report "Z:$WORK/报告.txt" "Z:$WORK/固件 a.bin" "Z:$WORK/missing.bin" \
  >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] || { echo "bytally-sum.exe: exit $rc, expected 1"; exit 1; }
# Standard output is in text mode there: lines end in CR LF.
out=$(tr -d '\r' <"$WORK/out")
[ "$out" = "126  Z:$WORK/固件 a.bin" ] || { echo "bytally-sum.exe printed: $out"; exit 1; }
grep -q '文件不存在' "$WORK/err" || { echo "bytally-sum.exe said: $(cat "$WORK/err")"; exit 1; }
# 固件 is B9CC BCFE in code page 936.
od -An -tx1 "$WORK/报告.txt" | tr -d ' \n' | grep -q 'b9ccbcfe' || { echo "the report is not in code page 936"; exit 1; }
echo "bytally-sum.exe under Wine: sum, report in code page 936 and failure message as expected"
