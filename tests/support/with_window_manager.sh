#!/bin/sh
# Runs COMMAND on a virtual X display of its own, with a window manager that
# is up before COMMAND starts; exits as COMMAND does.
# Usage: with_window_manager.sh COMMAND [ARGUMENT...]
set -eu
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  openbox >/dev/null 2>&1 &
  # Windows are activated through the window manager: wait until it runs.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  "$@"
' sh "$@"
