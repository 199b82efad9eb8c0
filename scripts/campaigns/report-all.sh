#!/bin/sh
# Every report campaign, for one or more builds run round by round in turn:
# each build is a native bytally-sum and its bytally-sum.exe.
#   scripts/campaigns/report-all.sh BYTALLY_SUM BYTALLY_SUM_EXE [BYTALLY_SUM BYTALLY_SUM_EXE...]
# e.g. before and after a change, from two worktrees:
#   scripts/campaigns/report-all.sh \
#     ../before/build/cli/bytally-sum ../before/build-windows/cli/bytally-sum.exe \
#     ../after/build/cli/bytally-sum ../after/build-windows/cli/bytally-sum.exe
# ROUNDS=N runs every campaign N rounds instead of its own number.
# Needs root, FUSE, bindfs and Wine; prints one summary line a build and campaign.
set -eu
here=$(dirname "$0")
if [ $# -lt 2 ] || [ $(($# % 2)) -ne 0 ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
natives=""
i=0
for program in "$@"; do
  [ $((i % 2)) -eq 0 ] && natives="$natives $program"
  i=$((i + 1))
done
rounds=${ROUNDS:+-n $ROUNDS}
status=0
# shellcheck disable=SC2086
{
  "$here/report-two-runs.py" $rounds $natives || status=1
  "$here/report-two-runs.py" $rounds --slow 200 $natives || status=1
  "$here/report-two-mounts.py" $rounds $natives || status=1
  "$here/report-no-lock-file.py" $rounds $natives || status=1
  "$here/report-symlink.py" $rounds $natives || status=1
  "$here/report-wine-plus-native.py" $rounds "$@" || status=1
  "$here/report-wine-plus-native.py" $rounds --existing "$@" || status=1
}
exit $status
