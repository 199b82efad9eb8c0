#!/bin/sh
# Builds the native bytally-sum and bytally-sum.exe of a source tree (Release,
# in SOURCE/build-campaign and SOURCE/build-campaign-windows) and prints their
# paths, as report-all.sh takes them:
#   scripts/campaigns/report-all.sh $(scripts/campaigns/build-programs.sh ../before) \
#     $(scripts/campaigns/build-programs.sh ../after)
# JOBS=N builds on N jobs (3).
set -eu
if [ $# -ne 1 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
source=$(cd "$1" && pwd)
jobs=${JOBS:-3}
mkdir -p "$source/build-campaign"
log=$source/build-campaign/campaign-build.log
{
  cmake -S "$source" -B "$source/build-campaign" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$source/build-campaign" -j "$jobs" --target bytally-sum
  cmake -S "$source" -B "$source/build-campaign-windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBYTALLY_BUILD_WINDOW=OFF -DBYTALLY_BUILD_TESTS=OFF
  cmake --build "$source/build-campaign-windows" -j "$jobs" --target bytally-sum
} >"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
echo "$source/build-campaign/cli/bytally-sum $source/build-campaign-windows/cli/bytally-sum.exe"
