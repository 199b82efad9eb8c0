#!/bin/sh
# Runs atspi_test.py on a virtual X display with a window manager, on a
# D-Bus session of its own so that the accessibility bus, Orca and the
# window meet there and nowhere else.
# Usage: atspi_test.sh BYTALLY
set -eu
HERE=$(dirname "$0")
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  openbox >/dev/null 2>&1 &
  # Windows are activated through the window manager: wait until it runs.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  # Debian'"'"'s pyatspi is for the system Python.
  /usr/bin/python3 "$1" "$2"
' sh "$HERE/atspi_test.py" "$1"
