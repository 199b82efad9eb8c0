#!/bin/sh
# Cross-builds the check logic, bytally.exe, bytally-sum.exe and their tests
# for 64-bit and 32-bit Windows, packs each into its zip and MSI, runs the
# tests under Wine with the Chinese ANSI code page (936) on a virtual X
# display, and runs both programs from the unpacked zips and installed MSIs.
# Usage: scripts/test-windows.sh [--package-only]
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-windows}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# (It also makes the zh_CN.UTF-8 locale Wine takes its ANSI code page from.)
sh scripts/install-deps.sh windows

# build-windows for x86_64, build-windows-x86 for i686.
build_dir() { if [ "$1" = x86_64 ]; then echo "$BUILD_DIR"; else echo "$BUILD_DIR-x86"; fi; }

for arch in x86_64 x86; do
  dir=$(build_dir $arch)
  toolchain=cmake/mingw-w64-x86_64.cmake
  [ $arch = x86 ] && toolchain=cmake/mingw-w64-i686.cmake
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release \
    -DBYTALLY_BUILD_WINDOW=ON -DBYTALLY_GTEST_SOURCE=/usr/src/googletest
  cmake --build "$dir" -j "$JOBS"
  cmake --build "$dir" --target msi-windows
  name=$(basename "$(ls -d "$dir"/zip-stage/bytally-*-windows-$arch)")
  echo "packed $dir/$name.zip and $dir/$name.msi"
done
if [ "${1:-}" = --package-only ]; then
  exit 0
fi

WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$(mktemp -d)
WORK=$(mktemp -d)
# winemenubuilder would put the installer's Start-menu entry on this machine's own desktop.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
XVFB_PID=""
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  umount "$WORK/read-only" 2>/dev/null || true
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
# Wine's own fonts (MS Sans Serif, Tahoma, ...), which every Windows has: Debian's
# fonts-wine puts them where this Wine does not look, so they go into the prefix.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
"$WINESERVER" -k 2>/dev/null || true
# A crashing test program ends with an error instead of waiting in Wine's debugger.
"$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d false /f >/dev/null 2>&1

# A folder that refuses writes, as drive R: (a read-only bind mount, for which we must be
# root), with a report in it: the window's save there is refused and changes nothing.
mkdir "$WORK/writable" "$WORK/read-only"
printf 'earlier\r\n' >"$WORK/writable/报告.txt"
if mount --bind -o ro "$WORK/writable" "$WORK/read-only" 2>/dev/null; then
  ln -s "$WORK/read-only" "$WINEPREFIX/dosdevices/r:"
  export BYTALLY_READ_ONLY_FOLDER='R:\'
else
  echo "not root: no read-only folder, the window's save into one is not tried"
fi

# Each build's suites, under the Wine of its architecture (the toolchain file names it).
for arch in x86_64 x86; do
  status=0
  ctest --test-dir "$(build_dir $arch)" --output-on-failure -V >"$WORK/ctest.log" 2>&1 || status=$?
  grep -E '^\S*: \[  (PASSED|FAILED)  \]|tests passed|FAILED' "$WORK/ctest.log" | sed "s/^/$arch: /" || true
  [ "$status" -eq 0 ] || { cat "$WORK/ctest.log"; exit "$status"; }
done
# The read-only drive was for the window's suite alone.
rm -f "$WINEPREFIX/dosdevices/r:"
umount "$WORK/read-only" 2>/dev/null || true

# The window once more on displays of 144 and 192 dpi (150 %, 200 %): positions
# and fonts scale, and the sum keeps its size and weight.
for dpi in 144 192; do
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  "$WINESERVER" -w
  BYTALLY_EXPECT_DPI=$dpi "$WINE" "$BUILD_DIR/tests/win32_window_tests.exe" --gtest_filter='*Dpi*' >"$WORK/dpi.log" 2>&1 ||
    { cat "$WORK/dpi.log"; exit 1; }
done
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
"$WINESERVER" -w
echo "bytally.exe window at 144 and 192 dpi: positions and fonts scaled, the sum in a scalable face where MS Sans Serif has not the size"

# What a Windows user downloads, for one architecture: the zip unpacked in a
# fresh folder and run from there, then the MSI installed, used and removed.
artefacts() {
arch=$1
dir=$(build_dir "$arch")
WINE=$WINE64
OBJDUMP=x86_64-w64-mingw32-objdump
if [ "$arch" = x86 ]; then
  WINE=$WINE32
  OBJDUMP=i686-w64-mingw32-objdump
fi
ZIP=$(ls "$dir"/bytally-*-windows-"$arch".zip)
MSI=$(ls "$dir"/bytally-*-windows-"$arch".msi)
rm -rf "$WORK/unpacked"
mkdir "$WORK/unpacked"
(cd "$WORK/unpacked" && cmake -E tar xf "$OLDPWD/$ZIP")
APP=$(ls -d "$WORK"/unpacked/bytally-*-windows-"$arch")
[ "$(cd "$APP" && LC_ALL=C ls | tr '\n' ' ')" = "LICENSE.txt bytally-sum.exe bytally.exe 自述文件.txt " ] ||
  { echo "the zip holds: $(ls "$APP")"; exit 1; }
for text in LICENSE.txt 自述文件.txt; do
  [ "$(tr -cd '\n' <"$APP/$text" | wc -c)" = "$(tr -cd '\r' <"$APP/$text" | wc -c)" ] ||
    { echo "$text has lines that do not end in CR LF"; exit 1; }
done
# Notepad on a Chinese Windows reads UTF-8 as GBK unless the file starts with the byte-order mark.
[ "$(head -c 3 "$APP/自述文件.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "$arch: 自述文件.txt has no BOM"; exit 1; }
# The zip's names, both ways: in code page 936 without the UTF-8 flag, as Windows 7's
# zip folder reads them, and in the Unicode path field (which cmake -E tar read above).
name=$(basename "$APP")
/usr/bin/python3 scripts/zip-names.py "$ZIP" >"$WORK/names" || exit 1
printf '%s/\t-\n%s/LICENSE.txt\t-\n%s/bytally-sum.exe\t-\n%s/bytally.exe\t-\n%s/自述文件.txt\t%s/自述文件.txt\n' \
  "$name" "$name" "$name" "$name" "$name" "$name" | cmp -s - "$WORK/names" || { echo "$arch: the zip's names: $(cat "$WORK/names")"; exit 1; }
# Every function the programs import is in the table of those Windows 7 SP1 has.
sh scripts/pe-imports.sh "$OBJDUMP" "$APP/bytally.exe" "$APP/bytally-sum.exe" >"$WORK/imports"
newer=$(grep -v -x -F -f packaging/windows/windows7-imports.txt "$WORK/imports" || true)
[ -z "$newer" ] || { echo "$arch: imports not in the table of Windows 7's functions: $newer"; exit 1; }
# The manifest names the architecture; the file properties name the program.
for exe in bytally.exe bytally-sum.exe; do
  want=amd64
  [ "$arch" = x86 ] && want=x86
  /usr/bin/python3 scripts/pe-resources.py "$APP/$exe" >"$WORK/resources"
  grep -q "processorArchitecture=\"$want\"" "$WORK/resources" || { echo "$exe: the manifest is not for $want"; exit 1; }
  for field in "ProductName=Bytally" "OriginalFilename=$exe" "FileVersion=" "LegalCopyright=Copyright" \
    "FileDescription=Bytally" "supportedOS Id=\"{35138b9a" "longPathAware" "icons=16,24,32,48,256"; do
    grep -q -F "$field" "$WORK/resources" || { echo "$exe: no $field in: $(cat "$WORK/resources")"; exit 1; }
  done
  # No UAC virtualisation: a save where the user may not write is refused, not sent to VirtualStore.
  grep -q 'requestedExecutionLevel level="asInvoker"' "$WORK/resources" || { echo "$exe: no execution level"; exit 1; }
  # The icon and the file properties are tagged with the language of their Chinese texts.
  for kind in ICON GROUP_ICON VERSION; do
    [ "$(sed -n "s/^language $kind=//p" "$WORK/resources" | sort -u)" = 2052 ] ||
      { echo "$exe: $kind resources are tagged $(sed -n "s/^language $kind=//p" "$WORK/resources" | sort -u)"; exit 1; }
  done
done
echo "$arch zip: $(basename "$ZIP"), bytally.exe $(wc -c <"$APP/bytally.exe") bytes, bytally-sum.exe $(wc -c <"$APP/bytally-sum.exe") bytes; MSI $(wc -c <"$MSI") bytes; imports only functions Windows 7 has"

# bytally-sum.exe: a Chinese file name, a report in code page 936, a missing file.
printf abc >"$WORK/固件 a.bin"
"$WINE" "$APP/bytally-sum.exe" --report "Z:$WORK/报告.txt" "Z:$WORK/固件 a.bin" "Z:$WORK/missing.bin" \
  >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] || { echo "bytally-sum.exe: exit $rc, expected 1"; exit 1; }
# Redirected, it writes the ANSI code page (936 here, as the reports), and
# standard output is in text mode: lines end in CR LF.
out=$(from936 <"$WORK/out")
[ "$out" = "126  Z:$WORK/固件 a.bin" ] || { echo "bytally-sum.exe printed: $out"; exit 1; }
from936 <"$WORK/err" | grep -q '文件不存在' || { echo "bytally-sum.exe said: $(from936 <"$WORK/err")"; exit 1; }
# 固件 is B9CC BCFE in code page 936.
od -An -tx1 "$WORK/报告.txt" | tr -d ' \n' | grep -q 'b9ccbcfe' || { echo "the report is not in code page 936"; exit 1; }
# --check reads that report back in code page 936 and finds the file again.
"$WINE" "$APP/bytally-sum.exe" --check "Z:$WORK/报告.txt" >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
out=$(from936 <"$WORK/out")
[ "$rc" -eq 0 ] && [ "$out" = "Z:$(echo "$WORK" | tr / '\\')\\固件 a.bin: OK" ] ||
  { echo "bytally-sum.exe --check: exit $rc, printed: $out, said: $(from936 <"$WORK/err")"; exit 1; }
printf abd >"$WORK/固件 a.bin"
"$WINE" "$APP/bytally-sum.exe" --check "Z:$WORK/报告.txt" >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] && from936 <"$WORK/err" | grep -q '校验和不符（记录 126，现在 127）' ||
  { echo "bytally-sum.exe --check of a changed file: exit $rc, said: $(from936 <"$WORK/err")"; exit 1; }
printf abc >"$WORK/固件 a.bin"
# -c of its own output, names as written from the current folder.
(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" "固件 a.bin" >"$WORK/SUMS")
out=$(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" -c SUMS | from936)
[ "$out" = "固件 a.bin: OK" ] || { echo "bytally-sum.exe -c of its own list printed: $out"; exit 1; }
# /? is the help, and the language is the user's interface language.
"$WINE" "$APP/bytally-sum.exe" '/?' | grep -q -- '--ignore-missing' || { echo "bytally-sum.exe /? shows no help"; exit 1; }
for case in "en_US.UTF-8:unknown option --bogus" "zh_CN.UTF-8:未知选项 --bogus"; do
  LANG=${case%%:*} LC_ALL=${case%%:*} "$WINE" "$APP/bytally-sum.exe" --bogus 2>"$WORK/err" >/dev/null && rc=0 || rc=$?
  [ "$rc" -eq 2 ] && from936 <"$WORK/err" | grep -q -- "${case#*:}" ||
    { echo "bytally-sum.exe under ${case%%:*}: exit $rc, said: $(from936 <"$WORK/err")"; exit 1; }
done
# Wildcards are expanded as Windows programs expand them; a pattern that matches nothing is named.
printf '\001' >"$WORK/w1.bin"
printf '\002' >"$WORK/w2.bin"
out=$(cd "$WORK" && timeout 60 "$WINE" "$APP/bytally-sum.exe" 'w*.bin' 'none*.bin' </dev/null 2>"$WORK/err" | from936) && rc=0 || rc=$?
[ "$out" = "$(printf '1  w1.bin\n2  w2.bin')" ] && from936 <"$WORK/err" | grep -q 'none\*.bin: 没有与之匹配的文件' ||
  { echo "bytally-sum.exe w*.bin none*.bin printed: $out, said: $(from936 <"$WORK/err")"; exit 1; }
# Wildcards after "\\?\" and in a longer "/" path are expanded; "/" with one letter is an option
# (an unknown one a usage error), and after "--" a path.
verbatim='\\?\'"$(winepath_of "$WORK")"
out=$(timeout 60 "$WINE" "$APP/bytally-sum.exe" "$verbatim\\w*.bin" "$WORK/w*.bin" </dev/null | from936) || true
[ "$out" = "$(printf '1  %s\\w1.bin\n2  %s\\w2.bin\n1  %s/w1.bin\n2  %s/w2.bin' "$verbatim" "$verbatim" "$WORK" "$WORK")" ] ||
  { echo "$arch: bytally-sum.exe of wildcards after the verbatim prefix and in a / path printed: $out"; exit 1; }
timeout 60 "$WINE" "$APP/bytally-sum.exe" /x </dev/null >/dev/null 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 2 ] && from936 <"$WORK/err" | grep -q '未知选项 /x' ||
  { echo "$arch: bytally-sum.exe /x: exit $rc, said: $(from936 <"$WORK/err")"; exit 1; }
(cd "$WORK" && timeout 60 "$WINE" "$APP/bytally-sum.exe" -- /x </dev/null >/dev/null 2>"$WORK/err") && rc=0 || rc=$?
[ "$rc" -eq 1 ] && from936 <"$WORK/err" | grep -q '/x: 文件不存在' ||
  { echo "$arch: bytally-sum.exe -- /x: exit $rc, said: $(from936 <"$WORK/err")"; exit 1; }
# A name code page 936 can't hold is refused on redirected output, never printed as another name.
printf abc >"$WORK/Bäck.bin"
timeout 60 "$WINE" "$APP/bytally-sum.exe" "Z:$WORK/Bäck.bin" </dev/null >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] && [ ! -s "$WORK/out" ] && from936 <"$WORK/err" | grep -q '路径无法按系统代码页写入记录' ||
  { echo "bytally-sum.exe Bäck.bin: exit $rc, printed: $(cat "$WORK/out"), said: $(from936 <"$WORK/err")"; exit 1; }
# With --no-names its sum is printed, and its record is refused aloud, never dropped unsaid.
timeout 60 "$WINE" "$APP/bytally-sum.exe" --no-names --report "Z:$WORK/names.txt" "Z:$WORK/Bäck.bin" </dev/null \
  >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[ "$rc" -eq 1 ] && [ "$(tr -d '\r' <"$WORK/out")" = "126" ] && [ ! -e "$WORK/names.txt" ] &&
  from936 <"$WORK/err" | grep -q '路径无法按系统代码页写入记录' ||
  { echo "bytally-sum.exe --no-names --report Bäck.bin: exit $rc, printed: $(cat "$WORK/out"), said: $(from936 <"$WORK/err")"; exit 1; }
# A firmware image's sums, a tagged list checked again, --expect.
printf ':03000000010203F7\r\n:00000001FF\r\n' >"$WORK/fw.hex"
(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" --fill=FF --range=0-F fw.hex >"$WORK/IMAGES" 2>"$WORK/err") ||
  { echo "$arch bytally-sum.exe --fill: $(from936 <"$WORK/err")"; exit 1; }
out=$(from936 <"$WORK/IMAGES")
[ "$out" = "IMAGE/FILL-FF/RANGE-00000000-0000000F (fw.hex) = CF9" ] || { echo "$arch bytally-sum.exe --fill printed: $out"; exit 1; }
out=$(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" -c IMAGES | from936)
[ "$out" = "fw.hex: OK" ] || { echo "$arch bytally-sum.exe -c of a tagged list printed: $out"; exit 1; }
out=$(cd "$WORK" && "$WINE" "$APP/bytally-sum.exe" --image --expect=0x6 fw.hex | from936)
[ "$out" = "fw.hex: OK" ] || { echo "$arch bytally-sum.exe --expect printed: $out"; exit 1; }
echo "$arch bytally-sum.exe under Wine: sum, report and redirected output in code page 936, --check, -c of its own list, /?, the language of the interface, wildcards (after the verbatim prefix too), / options, -- and failure messages, firmware images' sums and tagged lists as expected"

# bytally.exe FILE, as "Open with" starts it: the window shows the file's sum.
"$WINE" "$APP/bytally.exe" "Z:$WORK/固件 a.bin" &
app=$!
shown=$("$WINE64" "$BUILD_DIR/tests/win32_peek.exe") || { echo "bytally.exe showed no sum"; exit 1; }
wait "$app" || { echo "bytally.exe did not close cleanly"; exit 1; }
[ "$shown" = "126" ] || { echo "bytally.exe showed: $shown"; exit 1; }
# bytally.exe /? shows its usage in a box, as a window program has no console.
"$WINE" "$APP/bytally.exe" '/?' &
app=$!
help=$("$WINE64" "$BUILD_DIR/tests/win32_peek.exe" --box Bytally) || { echo "$arch: bytally.exe /? showed no box"; exit 1; }
wait "$app" || true
echo "$help" | grep -q '用法：bytally' || { echo "$arch: bytally.exe /? showed: $help"; exit 1; }
# --version the same, as on Linux.
"$WINE" "$APP/bytally.exe" --version &
app=$!
version=$("$WINE64" "$BUILD_DIR/tests/win32_peek.exe" --box Bytally) || { echo "$arch: bytally.exe --version showed no box"; exit 1; }
wait "$app" || true
echo "$version" | grep -q 'bytally [0-9]' || { echo "$arch: bytally.exe --version showed: $version"; exit 1; }
# On a console (a pseudo-terminal here, which Wine gives a console of its
# own) it writes UTF-16 through WriteConsoleW: a name code page 936 can't
# hold is printed as it is. Started with no argument from a console, it says
# that it reads standard input.
unterm() { tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g'; }
console=$(cd "$WORK" && timeout 60 script -qec "$WINE $APP/bytally-sum.exe Bäck.bin" /dev/null </dev/null | unterm)
[ "$console" = "126  Bäck.bin" ] || { echo "$arch: bytally-sum.exe on a console printed: $console"; exit 1; }
hint=$(cd "$WORK" && timeout 20 script -qec "$WINE $APP/bytally-sum.exe" /dev/null </dev/null 2>/dev/null | unterm) || true
printf "%s\n" "$hint" | grep -q '正在读取标准输入' || { echo "$arch: bytally-sum.exe with no argument said: $hint"; exit 1; }
# It was left waiting for its input: end it, and whatever else the console left running.
"$WINESERVER" -k 2>/dev/null || true
echo "$arch bytally.exe under Wine: \"Open with\" shows the sum 126 and closes cleanly; /? and --version answer in a box; bytally-sum.exe on a console writes UTF-16 and says when it reads standard input"

# The installer, silent as an administrator's deployment runs it. A rebuild of the
# same version (a new product code) installed over the first build replaces it.
cp "$MSI" "$WORK/first.msi"
cmake --build "$dir" --target msi-windows >/dev/null
[ "$(msi_property "$WORK/first.msi" ProductCode)" != "$(msi_property "$MSI" ProductCode)" ] ||
  { echo "$arch: the rebuilt MSI has the first one's product code"; exit 1; }
msi_tables "$MSI"
for package in "$WORK/first.msi" "$MSI"; do
  "$WINE" msiexec /i "$(winepath_of "$package")" /qn || { echo "msiexec /i $(basename "$package") failed"; exit 1; }
done
[ "$(installed_products)" = "$(msi_property "$MSI" ProductCode)" ] ||
  { echo "$arch: installed over the first build, 程序和功能 lists: $(installed_products)"; exit 1; }
programs="$WINEPREFIX/drive_c/Program Files/Bytally"
[ "$arch" = x86 ] && programs="$WINEPREFIX/drive_c/Program Files (x86)/Bytally"
[ "$(cd "$programs" && LC_ALL=C ls | tr '\n' ' ')" = "LICENSE.txt bytally-sum.exe bytally.exe 自述文件.txt " ] ||
  { echo "$arch: installed: $(ls "$programs")"; exit 1; }
classes='HKLM\Software\Classes'
query() { "$WINE64" reg query "$1" 2>/dev/null | iconv -f gbk -t utf-8 | tr -d '\r'; }
query "$classes\*\shell\Bytally" | grep -q '用 Bytally 校验' || { echo "$arch: no right-click verb"; exit 1; }
verb=$(query "$classes\*\shell\Bytally\command" | sed -n 's/^ *([^)]*) *REG_SZ *//p; s/^ *(Default) *REG_SZ *//p' | head -1)
printf "%s\n" "$verb" | grep -q 'bytally.exe" "%1"$' || { echo "$arch: the verb runs: $verb"; exit 1; }
query "$classes\Applications\bytally.exe\SupportedTypes" | grep -q '\.hex' || { echo "$arch: no 打开方式 entry"; exit 1; }
query "$classes\.bin\OpenWithList\bytally.exe" >/dev/null || { echo "$arch: .bin does not offer Bytally"; exit 1; }
# The uninstall entry, in either registry view (a 32-bit package's may stand in the 32-bit one).
arp='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
uninstall=$({ "$WINE64" reg query "$arp" /s; "$WINE64" reg query "$arp" /s /reg:32; } 2>/dev/null | tr -d '\r')
for field in 'DisplayName *REG_SZ *Bytally' 'DisplayVersion *REG_SZ *[0-9]' 'Publisher *REG_SZ *Bytally'; do
  printf "%s\n" "$uninstall" | grep -q "$field" || { echo "$arch: the uninstall entry lacks $field"; exit 1; }
done
find "$WINEPREFIX/drive_c" -name 'Bytally.lnk' | grep -q . || { echo "$arch: no Start-menu entry"; exit 1; }
uninstall_entry "$MSI" "$programs"
# The verb's command, as Explorer runs it on a right-clicked file: the program it names checks the file.
exe=$(printf "%s\n" "$verb" | sed 's/^"\([^"]*\)".*/\1/')
"$WINE" "$exe" "$(winepath_of "$WORK/固件 a.bin")" &
app=$!
shown=$("$WINE64" "$BUILD_DIR/tests/win32_peek.exe") || { echo "$arch: the verb's bytally.exe showed no sum"; exit 1; }
wait "$app" || true
[ "$shown" = "126" ] || { echo "$arch: the verb's bytally.exe showed: $shown"; exit 1; }
"$WINE" msiexec /x "$(winepath_of "$MSI")" /qn || { echo "msiexec /x $(basename "$MSI") failed"; exit 1; }
"$WINESERVER" -w
[ ! -e "$programs" ] || { echo "$arch: left behind: $(ls -R "$programs")"; exit 1; }
for key in "$classes\*\shell\Bytally" "$classes\Applications\bytally.exe" "$classes\.bin\OpenWithList\bytally.exe" \
  'HKCU\Software\Bytally'; do
  if "$WINE64" reg query "$key" >/dev/null 2>&1; then echo "$arch: msiexec /x left $key"; exit 1; fi
done
! find "$WINEPREFIX/drive_c" -name 'Bytally.lnk' | grep -q . || { echo "$arch: the Start-menu entry is left"; exit 1; }
echo "$arch MSI: installed under Program Files with the Start-menu entry, the right-click verb (it checks the file), 打开方式 for .bin and .hex and an uninstall entry; msiexec /x left nothing"
}

# What the finished MSI carries: the upgrade row that takes in its own version, the
# Chinese product name and refusal of a downgrade, InstallLocation set at once.
msi_tables() {
  version=$(msi_property "$1" ProductVersion)
  row=$(printf '%s\t0.0.0\t%s\t\t768\t\tWIX_UPGRADE_DETECTED' "$(msi_property "$1" UpgradeCode)" "$version")
  msiinfo export "$1" Upgrade | tr -d '\r' | grep -q -x -F "$row" || { echo "$1: the Upgrade table: $(msiinfo export "$1" Upgrade)"; exit 1; }
  row=$(printf '{3977CA46-6C00-4798-A1C8-5198843358DE}\t0.0.0\t%s\t\t768\t\tWIX_UPGRADE_DETECTED' "$version")
  msiinfo export "$1" Upgrade | tr -d '\r' | grep -q -x -F "$row" || { echo "$1: no upgrade of the old x86 installs: $(msiinfo export "$1" Upgrade)"; exit 1; }
  [ "$(msi_property "$1" ProductName)" = "Bytally 文件字节校验和" ] || { echo "$1: the product is named $(msi_property "$1" ProductName)"; exit 1; }
  msiinfo export "$1" LaunchCondition | grep -q -F '已安装较新版本的 Bytally' || { echo "$1: the downgrade refusal is not Chinese"; exit 1; }
  msiinfo export "$1" CustomAction | tr -d '\r' | grep -q -x -F "$(printf 'SetInstallLocation\t51\tARPINSTALLLOCATION\t[INSTALLDIR]\t')" ||
    { echo "$1: InstallLocation's action: $(msiinfo export "$1" CustomAction)"; exit 1; }
}

# The uninstall entry of the installed MSI: its Chinese name, the folder it
# installed into, and its icon where the entry names it.
uninstall_entry() {
  code=$(msi_property "$1" ProductCode)
  entry=$(uninstall_entries | awk -v key="$code" '/^HKEY/ { shown = index($0, "\\" key) > 0 } shown')
  printf "%s\n" "$entry" | grep -q 'DisplayName *REG_SZ *Bytally 文件字节校验和$' || { echo "$1: the uninstall entry: $entry"; exit 1; }
  location=$(printf "%s\n" "$entry" | sed -n 's/^ *InstallLocation *REG_SZ *//p' | head -1)
  [ "$location" = "$(echo "C:${2#"$WINEPREFIX/drive_c"}/" | tr / '\\')" ] || { echo "$1: InstallLocation is $location"; exit 1; }
  icon=$("$WINE64" reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *ProductIcon *REG_SZ *C:\\\\\(.*$code.*\\.ico\\)\$/\\1/p" | tr '\\' /)
  [ -n "$icon" ] && [ -s "$WINEPREFIX/drive_c/$icon" ] || { echo "$1: no icon for the uninstall entry ($icon)"; exit 1; }
}

# The product codes of the Bytally entries in 程序和功能, in either registry view.
installed_products() {
  uninstall_entries | awk '/^HKEY/ { key = $0 } /DisplayName *REG_SZ *Bytally/ { sub(/.*\\/, "", key); print key }' | sort -u
}
uninstall_entries() { { "$WINE64" reg query "$ARP_KEY" /s; "$WINE64" reg query "$ARP_KEY" /s /reg:32; } 2>/dev/null | iconv -c -f gbk -t utf-8 | tr -d '\r'; }

# One Bytally a machine: the x64 MSI replaces the x86 one (the Start-menu entry
# stays) as the x86 one replaces an x86 install of the upgrade code the x86
# MSIs had up to 2.2, and an older version is refused, in Chinese, over a newer one.
one_product() {
  x64=$(ls "$BUILD_DIR"/bytally-*-windows-x86_64.msi)
  x86=$(ls "$(build_dir x86)"/bytally-*-windows-x86.msi)
  [ "$(msi_property "$x64" UpgradeCode)" = "$(msi_property "$x86" UpgradeCode)" ] || { echo "the two MSIs' upgrade codes differ"; exit 1; }
  # An x86 install made before, under the upgrade code the x86 MSIs had up to 2.2, is replaced too.
  cp "$x86" "$WORK/x86-up-to-2.2.msi"
  msibuild "$WORK/x86-up-to-2.2.msi" -q "UPDATE \`Property\` SET \`Value\`='{3977CA46-6C00-4798-A1C8-5198843358DE}' WHERE \`Property\`='UpgradeCode'"
  msibuild "$WORK/x86-up-to-2.2.msi" -q "UPDATE \`Property\` SET \`Value\`='{D3C1A5E0-5B6B-4C43-9E7A-2F0C8B1E4A21}' WHERE \`Property\`='ProductCode'"
  msibuild "$WORK/x86-up-to-2.2.msi" -s "Bytally" "Bytally" "Intel;2052" '{0B6E2F4C-7D1A-4E8B-9C3F-5A2D6E8F1B47}'
  "$WINE32" msiexec /i "$(winepath_of "$WORK/x86-up-to-2.2.msi")" /qn && "$WINE32" msiexec /i "$(winepath_of "$x86")" /qn ||
    { echo "msiexec /i x86 over the x86 of the old upgrade code failed"; exit 1; }
  [ "$(installed_products)" = "$(msi_property "$x86" ProductCode)" ] || { echo "x86 over the old x86: 程序和功能 lists: $(installed_products)"; exit 1; }
  "$WINE64" msiexec /i "$(winepath_of "$x64")" /qn || { echo "msiexec /i x64 over x86 failed"; exit 1; }
  "$WINESERVER" -w
  [ "$(installed_products)" = "$(msi_property "$x64" ProductCode)" ] || { echo "x86 then x64: 程序和功能 lists: $(installed_products)"; exit 1; }
  [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/Bytally" ] && [ -s "$WINEPREFIX/drive_c/Program Files/Bytally/bytally.exe" ] ||
    { echo "x86 then x64: the programs are not the x64 ones alone"; exit 1; }
  find "$WINEPREFIX/drive_c" -name 'Bytally.lnk' | grep -q . || { echo "x86 then x64: the Start-menu entry is gone"; exit 1; }
  stage=$(realpath --relative-to=. "$(ls -d "$BUILD_DIR"/zip-stage/bytally-*-windows-x86_64)")
  wixl -a x64 -D Version=99.0 -D Arch=x64 -D StageDir="$stage" -D IconFile=assets/bytally.ico -o "$WORK/newer.msi" \
    packaging/windows/bytally.wxs 2>/dev/null && sh packaging/windows/finish-msi.sh "$WORK/newer.msi" ||
    { echo "no MSI of version 99.0"; exit 1; }
  "$WINE64" msiexec /i "$(winepath_of "$WORK/newer.msi")" /qn || { echo "msiexec /i of version 99.0 failed"; exit 1; }
  # With a progress bar (/qb) the refusal shows in a box; Wine titles it "Install Failed".
  "$WINE32" msiexec /i "$(winepath_of "$x86")" /qb &
  installer=$!
  refusal=$("$WINE64" "$BUILD_DIR/tests/win32_peek.exe" --box "Install Failed") || { echo "the older MSI showed no refusal"; exit 1; }
  ! wait "$installer" || { echo "the older MSI installed over version 99.0"; exit 1; }
  [ "$refusal" = "已安装较新版本的 Bytally，不能换成这个较旧的版本。确需此版本时，请先在“程序和功能”中卸载 Bytally。" ] &&
    [ "$(installed_products)" = "$(msi_property "$WORK/newer.msi" ProductCode)" ] ||
    { echo "the older MSI said: $refusal; 程序和功能 lists: $(installed_products)"; exit 1; }
  "$WINE64" msiexec /x "$(winepath_of "$WORK/newer.msi")" /qn && "$WINESERVER" -w && [ -z "$(installed_products)" ] ||
    { echo "msiexec /x of version 99.0 left: $(installed_products)"; exit 1; }
  echo "MSIs: a same-version rebuild replaces the installed one, x86 replaces an x86 of the old upgrade code, x64 replaces x86 (one entry, the Start-menu entry stays), an older version is refused in Chinese: $refusal"
}

# A property of an MSI's Property table.
msi_property() { msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v name="$2" '$1 == name { print $2 }'; }
ARP_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# Text in code page 936 as UTF-8, with the CR of text-mode lines dropped.
from936() { iconv -f gbk -t utf-8 | tr -d '\r'; }

# A Unix path as Wine's programs name it.
winepath_of() { echo "Z:$1" | tr / '\\'; }

WINE64=$WINE
WINE32=$(command -v wine || echo /usr/lib/wine/wine)
[ -x "$WINE32" ] || WINE32=/usr/lib/wine/wine
for arch in x86_64 x86; do artefacts $arch; done
one_product
