"""The window as a screen-reader user meets it: Orca 43 and the accessibility
bus, on a real X display with a window manager (started by atspi_test.sh).

What Orca speaks is written down by a customization Orca loads
(support/orca-speech-log.py): every utterance it sends to its speech
server, with or without one.
Usage: atspi_test.py BYTALLY
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

APP = os.path.realpath(sys.argv[1])
WORK = tempfile.mkdtemp()
DEMO = os.path.join(WORK, "demo.bin")
with open(DEMO, "wb") as demo:
    demo.write(b"Bytally")  # its byte sum is 2E1
# Every read of this one is held back HELD_READ_S (strace, as in
# window_answers_test.py): its check lasts about SLOW_BLOCKS * HELD_READ_S.
SLOW = os.path.join(WORK, "slow.bin")
SLOW_BLOCKS = 20
HELD_READ_S = 0.15
with open(SLOW, "wb") as slow:
    slow.write(b"\x01" * (128 * 1024 * SLOW_BLOCKS))  # its byte sum is 280000
SPEECH_LOG = os.path.join(WORK, "speech.log")
failures = []


def fail(what):
    failures.append(what)
    print("FAILED: " + what, flush=True)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def spoken():
    """Every utterance Orca has sent so far, in order."""
    try:
        with open(SPEECH_LOG, encoding="utf-8", errors="replace") as log:
            return log.read().splitlines()
    except FileNotFoundError:
        return []


def wait_for_speech(mark, wanted, seconds=8):
    """Waits until Orca has said each of wanted, in order, after utterance
    number mark; returns whether it did."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        later = spoken()[mark:]
        position = 0
        for text in later:
            if position < len(wanted) and text == wanted[position]:
                position += 1
        if position == len(wanted):
            return True
        time.sleep(0.1)
    return False


def step(name, action, wanted, seconds=8):
    mark = len(spoken())
    action()
    if not wait_for_speech(mark, wanted, seconds):
        fail("%s: Orca did not say %r; it said %r" % (name, wanted, spoken()[mark:]))


def bytally():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "bytally":
            return app
    return None


def find(root, test):
    return pyatspi.findDescendant(root, test) if root is not None else None


def result_label():
    return find(bytally(), lambda o: o.getRole() == pyatspi.ROLE_LABEL and o.getState().contains(pyatspi.STATE_FOCUSABLE))


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True).stdout


# Everything of the test's own: home, settings, runtime folder (so no speech
# server of the user's is reached) and the accessibility bus of the session
# atspi_test.sh made, never one the user's environment names.
HOME = os.path.join(WORK, "home")
RUNTIME = os.path.join(WORK, "runtime")
os.makedirs(os.path.join(HOME, ".local", "share", "orca"))
os.makedirs(RUNTIME, mode=0o700)
environment = {k: v for k, v in os.environ.items() if k not in ("AT_SPI_BUS_ADDRESS", "SPEECHD_ADDRESS")}
environment.update(HOME=HOME, XDG_DATA_HOME=os.path.join(HOME, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(HOME, ".config"), XDG_CACHE_HOME=os.path.join(HOME, ".cache"),
                   XDG_RUNTIME_DIR=RUNTIME, BYTALLY_SPEECH_LOG=SPEECH_LOG)
shutil.copy(os.path.join(os.path.dirname(__file__), "support", "orca-speech-log.py"),
            os.path.join(HOME, ".local", "share", "orca", "orca-customizations.py"))
# The user's own Orca, as Orca's launcher sees one (a process named orca of
# this user): the test's Orca starts beside it and leaves it running.
users_orca = os.path.join(WORK, "users", "orca")
os.makedirs(os.path.dirname(users_orca))
shutil.copy("/bin/sleep", users_orca)
decoy = subprocess.Popen([users_orca, "600"])
bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=environment)
time.sleep(1)
ORCA_OUTPUT = os.path.join(WORK, "orca.out")
with open(ORCA_OUTPUT, "w") as output:
    orca = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "support", "orca-own-instance.py")],
                            env=environment, stdout=output, stderr=subprocess.STDOUT)


def orca_started(seconds=20):
    """Waits for Orca's first words; says at once what stopped it where it ends first."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if "Screen reader on." in spoken():
            return True
        if orca.poll() is not None:
            with open(ORCA_OUTPUT, errors="replace") as output:
                fail("Orca ended (status %d) before it spoke: %s" % (orca.returncode, output.read().strip()[-2000:]))
            return False
        time.sleep(0.1)
    fail("Orca did not start within %d s" % seconds)
    return False


app = None
try:
    if not orca_started():
        raise SystemExit(1)
    mark = len(spoken())
    app = subprocess.Popen(["strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null", "-P", SLOW, "-e", "trace=pread64", "-e", "signal=none",
                            "-e", "inject=pread64:delay_enter=%d" % int(HELD_READ_S * 1e6), APP], cwd=WORK, env=environment)
    # 1. The window opens with the focus on Command1.
    if not wait_for_speech(mark, ["Bytally V2.2.", "打开文件 push button."], 15):
        fail("the window's start was not spoken: %r" % spoken()[mark:])

    # 3 and 1. Six checks through the open dialog, each answered by typing
    # the name (its completion list showing) and Enter: each time the window
    # and Command1 get the focus back and the end of the check is announced.
    for run in range(6):
        step("open dialog %d" % run, lambda: key("space"), ["打开 dialog.", "文件名称(N)： text."])
        subprocess.run(["xdotool", "type", "--delay", "20", DEMO], check=True)
        time.sleep(0.8)  # the completion list is up
        check_words = ["Bytally V2.2.", "打开文件 push button.", "notification CHECK SUM.", "请等待...",
                       "notification CHECK SUM.", "2E1."]
        mark = len(spoken())
        key("Return")
        # On a loaded machine the completion list can come up after the pause
        # and take the Return: the dialog then stays, and nothing is said.
        if not wait_for_speech(mark, check_words[:1], 8) and not spoken()[mark:]:
            print("check %d: the dialog kept its first Return; pressing it again" % run, flush=True)
            key("Return")
        if not wait_for_speech(mark, check_words, 8):
            fail("check %d: Orca did not say %r; it said %r" % (run, check_words, spoken()[mark:]))

    # 1. Tab reaches the result after Command2; it is read as labelled text.
    step("tab to Command2", lambda: key("Tab"), ["保存结果 push button."])
    step("tab to the result", lambda: key("Tab"), ["CHECK SUM 2E1 label."])
    label = result_label()
    if label is None or not label.getState().contains(pyatspi.STATE_FOCUSED):
        fail("the focused result label is not on the bus")
    else:
        text = label.queryText()
        if text.getText(0, -1) != "2E1" or text.characterCount != 3:
            fail("the result's text interface reads %r" % text.getText(0, -1))

    # 2. Its menu from the keyboard, and back to the result when it closes.
    for keys in (["shift+F10"], ["Menu"]):
        step("menu by " + keys[0], lambda: key(*keys), ["复制."])
        step("menu closed by Escape", lambda: key("Escape"), ["CHECK SUM 2E1 label."])

    # 2. The menu's items are actions of the result on the bus, with their keys.
    if label is not None:
        action = label.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        keys = {action.getName(i): action.getKeyBinding(i) for i in range(action.nActions)}
        for name, binding in (("复制", "Ctrl+C"), ("与剪贴板比较", "Ctrl+Shift+V")):
            if name not in names:
                fail("the result's actions %r lack %s" % (names, name))
            elif keys[name] != binding:
                fail("%s is bound to %r" % (name, keys[name]))
        subprocess.run(["xclip", "-selection", "clipboard"], input="other", text=True, check=True)
        if "复制" in names:
            # 4. A copy done is told.
            step("copy action", lambda: action.doAction(names.index("复制")), ["notification 已复制."])
            deadline = time.time() + 5
            while clipboard() != "2E1" and time.time() < deadline:
                time.sleep(0.1)
            if clipboard() != "2E1":
                fail("the copy action left %r on the clipboard" % clipboard())
        # 3. A box opened from the bus speaks, and its closing gives the result the focus back.
        if "与剪贴板比较" in names:
            step("compare action", lambda: action.doAction(names.index("与剪贴板比较")), ["alert 比较.", "与剪贴板一致."])
            step("box closed", lambda: key("Return"), ["Bytally V2.2.", "CHECK SUM 2E1 label."])

    # 4. A slow file: "请等待..." is heard once the dialog has closed, the sum when it comes.
    mark = len(spoken())
    opened = time.time()
    step("open dialog for the slow file", lambda: key("shift+Tab", "shift+Tab", "space"),
         ["打开 dialog.", "文件名称(N)： text."])
    subprocess.run(["xdotool", "type", "--delay", "20", SLOW], check=True)
    time.sleep(0.8)
    step("slow check", lambda: key("Return"),
         ["Bytally V2.2.", "打开文件 push button.", "notification CHECK SUM.", "请等待...", "notification CHECK SUM.",
          "280000."], SLOW_BLOCKS * HELD_READ_S + 10)
    print("from Open to the slow file's sum (%.1f s), Orca said:\n  %s"
          % (time.time() - opened, "\n  ".join(spoken()[mark:])), flush=True)

finally:
    if decoy.poll() is not None:
        fail("the user's Orca was ended")
    if app is not None and app.poll() is None:
        # strace, ended, would leave bytally running: bytally goes first.
        with open("/proc/%d/task/%d/children" % (app.pid, app.pid)) as children:
            for child in children.read().split():
                os.kill(int(child), 15)
    for process in (app, orca, bus, decoy):
        if process is not None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()

if failures:
    print("Orca said, in all:\n  " + "\n  ".join(spoken()))
    sys.exit(1)
print("the window spoke as it should: %d utterances" % len(spoken()))
