#!/bin/sh
# Cross-builds the check logic, bytally.exe, bytally-sum.exe and their tests
# for 64-bit Windows, runs the tests under Wine with the Chinese ANSI code page
# (936) on a virtual X display, packs the download zip, and runs both
# programs from the unpacked zip.
# Usage: scripts/test-windows.sh [--package-only]
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-windows}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

sh scripts/install-deps.sh windows

# (It also makes the zh_CN.UTF-8 locale Wine takes its ANSI code page from.)

cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBYTALLY_BUILD_WINDOW=ON -DBYTALLY_GTEST_SOURCE=/usr/src/googletest
cmake --build "$BUILD_DIR" -j "$JOBS"
cmake --build "$BUILD_DIR" --target package-windows
ZIP=$(ls "$BUILD_DIR"/bytally-*-windows-x86_64.zip)
if [ "${1:-}" = --package-only ]; then
  echo "packed $ZIP"
  exit 0
fi

WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$(mktemp -d)
WORK=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
XVFB_PID=""
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WORK"
}
trap cleanup EXIT

# Wine shows its windows, dialogs and message boxes on an X display of its own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$WORK/display")
export DISPLAY
openbox >/dev/null 2>&1 &
"$WINE" wineboot -i >/dev/null 2>&1 || true
# A crashing test program ends with an error instead of waiting in Wine's debugger.
"$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d false /f >/dev/null 2>&1

status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -V >"$WORK/ctest.log" 2>&1 || status=$?
grep -E '^\S*: \[  (PASSED|FAILED)  \]|tests passed|FAILED' "$WORK/ctest.log" || true
[ "$status" -eq 0 ] || { cat "$WORK/ctest.log"; exit "$status"; }

# The window once more on a display of 144 dpi (150 %): positions and fonts scale.
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
"$WINESERVER" -w
BYTALLY_EXPECT_DPI=144 "$WINE" "$BUILD_DIR/tests/win32_window_tests.exe" --gtest_filter='*Dpi*' >"$WORK/dpi.log" 2>&1 ||
  { cat "$WORK/dpi.log"; exit 1; }
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
"$WINESERVER" -w
echo "bytally.exe window at 144 dpi: positions and fonts scaled"

# What a Windows user downloads: unpacked in a fresh folder, run from there.
mkdir "$WORK/unpacked"
(cd "$WORK/unpacked" && cmake -E tar xf "$OLDPWD/$ZIP")
APP=$(ls -d "$WORK"/unpacked/bytally-*-windows-x86_64)
[ "$(cd "$APP" && LC_ALL=C ls | tr '\n' ' ')" = "LICENSE README.md bytally-sum.exe bytally.exe " ] ||
  { echo "the zip holds: $(ls "$APP")"; exit 1; }
ALLOWED="comctl32 comdlg32 gdi32 kernel32 msvcrt shell32 user32"
for exe in bytally.exe bytally-sum.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$APP/$exe" | sed -n 's/^\s*DLL Name: \(.*\)\.dll$/\1/Ip' | tr 'A-Z' 'a-z'); do
    echo " $ALLOWED " | grep -q " $dll " || { echo "$exe imports $dll.dll, which Windows does not ship"; exit 1; }
  done
done
echo "zip: $(basename "$ZIP"), bytally.exe $(wc -c <"$APP/bytally.exe") bytes, imports only Windows' own DLLs"

# bytally-sum.exe: a Chinese file name, a report in code page 936, a missing file.
printf abc >"$WORK/固件 a.bin"
"$WINE" "$APP/bytally-sum.exe" --report "Z:$WORK/报告.txt" "Z:$WORK/固件 a.bin" "Z:$WORK/missing.bin" \
  >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] || { echo "bytally-sum.exe: exit $rc, expected 1"; exit 1; }
# Standard output is in text mode there: lines end in CR LF.
out=$(tr -d '\r' <"$WORK/out")
[ "$out" = "126  Z:$WORK/固件 a.bin" ] || { echo "bytally-sum.exe printed: $out"; exit 1; }
grep -q '文件不存在' "$WORK/err" || { echo "bytally-sum.exe said: $(cat "$WORK/err")"; exit 1; }
# 固件 is B9CC BCFE in code page 936.
od -An -tx1 "$WORK/报告.txt" | tr -d ' \n' | grep -q 'b9ccbcfe' || { echo "the report is not in code page 936"; exit 1; }
# --check reads that report back in code page 936 and finds the file again.
"$WINE" "$APP/bytally-sum.exe" --check "Z:$WORK/报告.txt" >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
out=$(tr -d '\r' <"$WORK/out")
[ "$rc" -eq 0 ] && [ "$out" = "Z:$(echo "$WORK" | tr / '\\')\\固件 a.bin: OK" ] ||
  { echo "bytally-sum.exe --check: exit $rc, printed: $out, said: $(cat "$WORK/err")"; exit 1; }
printf abd >"$WORK/固件 a.bin"
"$WINE" "$APP/bytally-sum.exe" --check "Z:$WORK/报告.txt" >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] && grep -q '校验和不符（记录 126，现在 127）' "$WORK/err" ||
  { echo "bytally-sum.exe --check of a changed file: exit $rc, said: $(cat "$WORK/err")"; exit 1; }
printf abc >"$WORK/固件 a.bin"
# -c of its own output, names as written from the current folder.
(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" "固件 a.bin" >"$WORK/SUMS")
out=$(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" -c SUMS | tr -d '\r')
[ "$out" = "固件 a.bin: OK" ] || { echo "bytally-sum.exe -c of its own list printed: $out"; exit 1; }
# /? is the help, and the language is the user's interface language.
"$WINE" "$APP/bytally-sum.exe" '/?' | grep -q -- '--ignore-missing' || { echo "bytally-sum.exe /? shows no help"; exit 1; }
for case in "en_US.UTF-8:unknown option --bogus" "zh_CN.UTF-8:未知选项 --bogus"; do
  LANG=${case%%:*} LC_ALL=${case%%:*} "$WINE" "$APP/bytally-sum.exe" --bogus 2>"$WORK/err" >/dev/null && rc=0 || rc=$?
  [ "$rc" -eq 2 ] && grep -q -- "${case#*:}" "$WORK/err" ||
    { echo "bytally-sum.exe under ${case%%:*}: exit $rc, said: $(cat "$WORK/err")"; exit 1; }
done
echo "bytally-sum.exe under Wine: sum, report in code page 936, --check, -c of its own list, /?, the language of the interface and failure messages as expected"

# bytally.exe FILE, as "Open with" starts it: the window shows the file's sum.
"$WINE" "$APP/bytally.exe" "Z:$WORK/固件 a.bin" &
app=$!
shown=$("$WINE" "$BUILD_DIR/tests/win32_peek.exe") || { echo "bytally.exe showed no sum"; exit 1; }
wait "$app" || { echo "bytally.exe did not close cleanly"; exit 1; }
[ "$shown" = "126" ] || { echo "bytally.exe showed: $shown"; exit 1; }
echo "bytally.exe under Wine: \"Open with\" shows the sum 126 and closes cleanly"
