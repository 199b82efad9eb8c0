#!/bin/sh
# Runs window_answers_test.py on a virtual X display with a window manager.
# Usage: window_answers_test.sh BYTALLY
set -eu
HERE=$(dirname "$0")
exec sh "$HERE/support/with_window_manager.sh" /usr/bin/python3 "$HERE/window_answers_test.py" "$1"
