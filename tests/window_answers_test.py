"""The window answers while a check holds every read back.

bytally checks a file under strace, which delays each pread64 (every block
of the sum is one) by HELD_READ_S: the check lasts about CHECK_S. Throughout
it the window answers the window manager's ping (_NET_WM_PING, sent as a
window manager sends it) within LONGEST_ANSWER_S. Then a second check, with
a save asked for during it, is closed as a window manager closes a window
(WM_DELETE_WINDOW): the process ends within LONGEST_CLOSE_S, with exit 0,
and the save that waited for the result writes nothing.
Runs on a virtual display with a window manager (window_answers_test.sh).
Usage: window_answers_test.py BYTALLY
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

APP = os.path.realpath(sys.argv[1])
BLOCK = 128 * 1024  # the sum's read block
BLOCKS = 50
HELD_READ_S = 0.2
CHECK_S = BLOCKS * HELD_READ_S
LONGEST_ANSWER_S = 0.5
LONGEST_CLOSE_S = 1.0
PING_GAP_S = 0.05
# A ping the window does not answer within this is given up (and fails).
PING_GIVE_UP_S = CHECK_S + 10
START_S = 20
# Older than any file system's stamp tick, so that one read of it stands.
FILE_AGE_S = 3600
WORK = tempfile.mkdtemp()
failures = []


def fail(what):
    failures.append(what)
    print("FAILED: " + what, flush=True)


def held_file():
    path = os.path.join(WORK, "slow.bin")
    with open(path, "wb") as out:
        out.write(bytes(BLOCK * BLOCKS))
    old = time.time() - FILE_AGE_S
    os.utime(path, (old, old))
    return path


class HeldCheck:
    """bytally FILE, each pread64 held back; reads() says how far the sum is."""

    def __init__(self, path):
        self.log = os.path.join(WORK, "reads.log")
        delay = int(HELD_READ_S * 1e6)
        self.process = subprocess.Popen(
            ["strace", "-f", "-qq", "--seccomp-bpf", "-s", "0", "-o", self.log, "-e", "signal=none", "-e", "trace=pread64",
             "-e", f"inject=pread64:delay_enter={delay}", APP, path])

    def reads(self):
        """The blocks of the checked file read so far."""
        try:
            with open(self.log, encoding="ascii", errors="replace") as log:
                return len(re.findall(rf", {BLOCK}, \d+\) *= {BLOCK}\b", log.read()))
        except FileNotFoundError:
            return 0

    def wait_for_reads(self, count, seconds):
        deadline = time.monotonic() + seconds
        while self.reads() < count and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.02)
        return self.reads() >= count

    def end(self):
        """Kills bytally itself: strace, killed, would let it run on."""
        if self.process.poll() is None:
            path = f"/proc/{self.process.pid}/task/{self.process.pid}/children"
            with open(path, encoding="ascii") as children:
                for child in children.read().split():
                    os.kill(int(child), signal.SIGKILL)
        self.process.wait()


class X11:
    """A connection that pings and closes windows as a window manager does."""

    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        # The answer to a ping goes to the root, for its structure or substructure.
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping_atom = self.display.intern_atom("_NET_WM_PING")
        self.delete_atom = self.display.intern_atom("WM_DELETE_WINDOW")
        self.stamp = 0

    def send(self, window, data):
        event = protocol.event.ClientMessage(window=window, client_type=self.protocols, data=(32, data))
        window.send_event(event, event_mask=X.NoEventMask)
        self.display.flush()

    def ping(self, window):
        """Seconds until window answered one ping (PING_GIVE_UP_S when it did not)."""
        self.stamp += 1
        sent = time.monotonic()
        self.send(window, [self.ping_atom, self.stamp, window.id, 0, 0])
        while time.monotonic() - sent < PING_GIVE_UP_S:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.ClientMessage and list(event.data[1][:2]) == [self.ping_atom, self.stamp]:
                    return time.monotonic() - sent
            select.select([self.display.fileno()], [], [], 0.05)
        return PING_GIVE_UP_S

    def close(self, window):
        self.send(window, [self.delete_atom, X.CurrentTime, 0, 0, 0])


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def main_window(check):
    deadline = time.monotonic() + START_S
    while time.monotonic() < deadline and check.process.poll() is None:
        found = xdotool("search", "--onlyvisible", "--name", "^Bytally V")
        if found:
            return int(found[0])
        time.sleep(0.1)
    return None


def pings_during(x11, window, check):
    """The longest answer to a ping from the first held read to the last."""
    if not check.wait_for_reads(1, START_S):
        fail("the check did not start")
        return None
    longest = 0.0
    while check.reads() < BLOCKS and check.process.poll() is None:
        longest = max(longest, x11.ping(window))
        time.sleep(PING_GAP_S)
    return longest


def test_pings(x11, path):
    check = HeldCheck(path)
    try:
        window_id = main_window(check)
        if window_id is None:
            return fail("no window")
        started = time.monotonic()
        longest = pings_during(x11, x11.display.create_resource_object("window", window_id), check)
        if longest is None:
            return None
        took = time.monotonic() - started
        print(f"longest ping answer during a {took:.1f} s check: {longest * 1000:.0f} ms", flush=True)
        if took < CHECK_S * 0.9:
            fail(f"the check took {took:.1f} s, not about {CHECK_S:.0f}: the reads were not held")
        if longest > LONGEST_ANSWER_S:
            fail(f"a ping waited {longest * 1000:.0f} ms for its answer")
    finally:
        check.end()


def ask_save(window_id, pid, report):
    """Tab to 保存结果, Space, the report's name in the save dialog, Enter."""
    xdotool("windowactivate", "--sync", str(window_id))
    xdotool("key", "--clearmodifiers", "Tab", "space")
    deadline = time.monotonic() + START_S
    dialog = None
    while dialog is None and time.monotonic() < deadline:
        shown = [w for w in xdotool("search", "--onlyvisible", "--pid", str(pid)) if int(w) != window_id]
        dialog = shown[0] if shown else time.sleep(0.1)
    if dialog is None:
        return False
    xdotool("windowactivate", "--sync", dialog)
    time.sleep(0.5)
    xdotool("type", report)
    xdotool("key", "Return")
    while time.monotonic() < deadline:
        if dialog not in xdotool("search", "--onlyvisible", "--pid", str(pid)):
            return True
        time.sleep(0.1)
    return False


def test_close(x11, path):
    check = HeldCheck(path)
    report = os.path.join(WORK, "report.txt")
    try:
        window_id = main_window(check)
        if window_id is None:
            return fail("no window")
        window = x11.display.create_resource_object("window", window_id)
        pid = window.get_full_property(x11.display.intern_atom("_NET_WM_PID"), X.AnyPropertyType).value[0]
        if not check.wait_for_reads(1, START_S) or not ask_save(window_id, pid, report):
            return fail("no save asked for during the check")
        if check.reads() >= BLOCKS:
            return fail("the check ended before the close")
        closed = time.monotonic()
        x11.close(window)
        try:
            code = check.process.wait(timeout=START_S)
        except subprocess.TimeoutExpired:
            return fail("closed during a check, the process went on")
        took = time.monotonic() - closed
        print(f"from a close during the check to the process's end: {took * 1000:.0f} ms", flush=True)
        if took > LONGEST_CLOSE_S:
            fail(f"the process ended {took * 1000:.0f} ms after the close")
        if code != 0:
            fail(f"closed during a check, the process exited {code}")
        if os.path.exists(report) or os.path.exists(report + ".lock"):
            fail("the save waiting for the closed check wrote to the report")
    finally:
        check.end()


x11 = X11()
slow = held_file()
test_pings(x11, slow)
test_close(x11, slow)
shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(1)
print("the window answered every ping during a held check and ended at once when closed")
