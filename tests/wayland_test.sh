#!/bin/sh
# Runs window tests on Wayland, on weston of its own:
# - headless: the window starts, lays out as described and answers while a
#   file is read. Headless weston has no seat, so no window there is ever
#   active and nothing that needs the keyboard's focus can run on it;
# - weston's X11 output on a virtual X display (its seat is a real keyboard),
#   closing animation and all as on a desktop: after the compare box the
#   window is active again and Ctrl+C from a button copies.
# Exits 77 (skipped) with the reason when weston is not there or cannot start.
# Usage: wayland_test.sh WINDOW_TESTS
# (wayland_test.sh --seat WINDOW_TESTS is its second half, on the X display.)
set -eu
SEAT=
if [ "$1" = --seat ]; then
  SEAT=1
  shift
fi
TESTS=$1
SKIP=77
HEADLESS_TESTS='Form1Test.MatchesTheFormDescription:Form1Test.TheWindowAnswersWhileAFileIsRead'
SEAT_TESTS='Form1Test.AfterTheCompareBoxTheWindowIsActiveAndCtrlCFromAButtonCopies'

if ! command -v weston >/dev/null 2>&1; then
  echo "SKIPPED: weston is not installed (scripts/install-deps.sh installs it)"
  exit $SKIP
fi
if ! find /usr/lib -path '*qt6/plugins/platforms/libqwayland*' 2>/dev/null | grep -q .; then
  echo "SKIPPED: Qt's Wayland platform is not installed (qt6-wayland)"
  exit $SKIP
fi

# on_weston BACKEND FILTER: weston with BACKEND on a socket of its own, the
# tests of FILTER on it through Qt's Wayland platform alone (no fallback).
on_weston() {
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime weston --backend="$1" --use-pixman --socket=bytally-test --idle-time=0 \
    --width=1024 --height=768 >"$runtime/weston.log" 2>&1 &
  weston=$!
  for _ in $(seq 100); do
    [ -S "$runtime/bytally-test" ] && break
    kill -0 $weston 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -S "$runtime/bytally-test" ]; then
    echo "SKIPPED: weston ($1) did not start:"
    tail -5 "$runtime/weston.log"
    kill $weston 2>/dev/null || true
    rm -rf "$runtime"
    exit $SKIP
  fi
  status=0
  XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=bytally-test QT_QPA_PLATFORM=wayland "$TESTS" --gtest_filter="$2" || status=$?
  kill $weston 2>/dev/null || true
  wait $weston 2>/dev/null || true
  rm -rf "$runtime"
  return $status
}

if [ -n "$SEAT" ]; then
  on_weston x11-backend.so "$SEAT_TESTS"
  exit
fi
on_weston headless-backend.so "$HEADLESS_TESTS"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: the tests that need a seat want xvfb-run for weston's X11 output"
  exit $SKIP
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --seat "$TESTS"
