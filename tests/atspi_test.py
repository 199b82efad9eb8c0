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


environment = dict(os.environ, XDG_DATA_HOME=os.path.join(WORK, "data"), XDG_CONFIG_HOME=os.path.join(WORK, "config"),
                   BYTALLY_SPEECH_LOG=SPEECH_LOG)
os.makedirs(os.path.join(WORK, "data", "orca"))
shutil.copy(os.path.join(os.path.dirname(__file__), "support", "orca-speech-log.py"),
            os.path.join(WORK, "data", "orca", "orca-customizations.py"))
bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
time.sleep(1)
orca = subprocess.Popen(["orca"], env=environment,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
app = None
try:
    if not wait_for_speech(0, ["Screen reader on."], 20):
        fail("Orca did not start")
    mark = len(spoken())
    app = subprocess.Popen([APP], cwd=WORK, env=environment)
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
        step("check %d" % run, lambda: key("Return"),
             ["Bytally V2.2.", "打开文件 push button.", "notification CHECK SUM.", "2E1."])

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
finally:
    for process in (app, orca, bus):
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
