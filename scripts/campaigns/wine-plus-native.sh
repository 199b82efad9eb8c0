#!/bin/sh
# Windows and Linux writers on one report in one local folder: WRITERS
# bytally-sum.exe under Wine and WRITERS native bytally-sum at once, ROUNDS
# rounds, none killed; then every record of the report is counted: each
# file's record must be there once a round, whole, with its sum.
# Usage: scripts/campaigns/wine-plus-native.sh [WINDOWS_EXE [NATIVE]]
#   WINDOWS_EXE  the cross-built bytally-sum.exe (build-windows/cli/bytally-sum.exe)
#   NATIVE       the native bytally-sum (build/cli/bytally-sum)
# ROUNDS (20), WRITERS (4 of each), FILES (files a writer sums, 150) and KB
# (each file's size in KiB, 1) may be set in the environment.
# Prints one line: rounds, records expected, found whole, lost (by whose
# records), doubled, damaged fragments (runs of lines that are no whole
# record), writers that failed, lock files left, how often the report turns
# from a Windows record to a Linux one (the writers ran at once) and the time.
set -eu
cd "$(dirname "$0")/../.."
EXE=$(realpath "${1:-build-windows/cli/bytally-sum.exe}")
NATIVE=$(realpath "${2:-build/cli/bytally-sum}")
ROUNDS=${ROUNDS:-20}
WRITERS=${WRITERS:-4}
FILES=${FILES:-150}
KB=${KB:-1}
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

WINEPREFIX=$(mktemp -d)
WORK=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap '"$WINESERVER" -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$WORK"' EXIT
"$WINE" wineboot -i >/dev/null 2>&1 || true

# The files, ASCII-named (the Windows face writes the ANSI code page): wN_ for
# the Windows writers, lN_ for the Linux ones, each of its own bytes.
i=1
while [ "$i" -le "$WRITERS" ]; do
  f=1
  while [ "$f" -le "$FILES" ]; do
    for side in w l; do
      head -c $((KB * 1024)) /dev/urandom >"$WORK/${side}${i}_f$f.bin"
    done
    f=$((f + 1))
  done
  i=$((i + 1))
done
# Wine started once before the rounds: the first writer does not pay for the prefix.
"$WINE" "$EXE" "Z:$WORK/w1_f1.bin" >/dev/null 2>&1 || true

began=$(date +%s)
REPORT=$WORK/R.txt
WREPORT=$(printf 'Z:%s' "$REPORT" | tr / "\\\\")
round=1
while [ "$round" -le "$ROUNDS" ]; do
  pids=""
  i=1
  while [ "$i" -le "$WRITERS" ]; do
    # One Windows run sums its files in batches; a Linux writer runs once a
    # file, so that its records come all through the Windows runs' lives.
    (cd "$WORK" && "$WINE" "$EXE" --report "$WREPORT" w${i}_f*.bin >/dev/null 2>>"$WORK/err.w$i" ||
      echo "round $round windows $i: exit $?" >>"$WORK/failed") &
    pids="$pids $!"
    (for file in "$WORK"/l"${i}"_f*.bin; do
      sleep 0.0$((i * 2))
      "$NATIVE" --report "$REPORT" "$file" >/dev/null 2>>"$WORK/err.l$i" ||
        echo "round $round linux $i: exit $?" >>"$WORK/failed"
    done) &
    pids="$pids $!"
    i=$((i + 1))
  done
  # shellcheck disable=SC2086
  wait $pids
  round=$((round + 1))
done
"$WINESERVER" -w
seconds=$(($(date +%s) - began))

left=$(find "$WORK" -name '*.lock*' | wc -l)
failed=$( [ -f "$WORK/failed" ] && wc -l <"$WORK/failed" || echo 0)
/usr/bin/python3 - "$WORK" "$ROUNDS" "$failed" "$left" "$seconds" <<'PY'
import os, re, sys
work, rounds, failed, left, seconds = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
sums = {n: "%X" % sum(open(os.path.join(work, n), "rb").read())
        for n in os.listdir(work) if n.endswith(".bin") and n[0] in "wl"}
data = open(os.path.join(work, "R.txt"), "rb").read() if os.path.exists(os.path.join(work, "R.txt")) else b""
lines = data.split(b"\r\n")
if lines and lines[-1] == b"":
    lines.pop()
date = re.compile(rb"^\d\d-\d\d-\d{4}    \d\d:\d\d:\d\d$")
found = {n: 0 for n in sums}
damaged, i, broken, sides = 0, 0, False, []
while i < len(lines):
    rec = lines[i:i + 4]
    if len(rec) == 4 and date.match(rec[0]) and rec[2].startswith(b"CHECK SUM= ") and rec[3] == b"-" * 50:
        name = re.split(rb"[\\/]", rec[1])[-1].decode("ascii", "replace")
        if name in sums and rec[2][11:].decode("ascii", "replace") == sums[name]:
            found[name] += 1
            sides.append(name[0])
            i += 4
            broken = False
            continue
    if not broken:
        damaged += 1
    broken = True
    i += 1
# How often the report turns from a Windows writer's record to a Linux one's: the writers ran at once.
turns = sum(1 for a, b in zip(sides, sides[1:]) if a != b)
lost = {side: sum(max(0, rounds - c) for n, c in found.items() if n[0] == side) for side in "wl"}
doubled = sum(max(0, c - rounds) for c in found.values())
print("rounds %d: records expected %d, found whole %d, lost %d (Windows writers' %d, Linux writers' %d), "
      "doubled %d, damaged fragments %d, writers failed %s, lock files left %s; Windows/Linux turns %d; %s s" % (
          rounds, rounds * len(sums), sum(found.values()), lost["w"] + lost["l"], lost["w"], lost["l"], doubled,
          damaged, failed, left, turns, seconds))
PY
for e in "$WORK"/err.*; do
  [ -s "$e" ] && printf "%s: %s\n" "$(basename "$e")" "$(sort "$e" | uniq -c | sort -rn | head -3 | tr "\n" " ")"
done
exit 0
